/*
 * Runs the cheap tests first and reads content only from a regular file that opens, so the caller
 * can tell a replaceable picture file from one to keep.
 */
#include "app/earlier_output.h"

#include "picture/member/picture_file.h"
#include "platform/files.h"
#include "stream/dos_stream.h"

namespace pictorix {

EarlierOutput InspectEarlierOutput(const platform::ReplaceTarget& output) {
  if (!output.Exists()) return EarlierOutput::Absent;
  if (output.IsFolder()) return EarlierOutput::NotAFile;
  const platform::FileResult opened = output.OpenForReading();
  if (!opened.ok()) {
    // A file that vanishes between the Exists test and this open counts as absent.
    return opened.dosError == platform::kDosFileNotFound ||
                   opened.dosError == platform::kDosPathNotFound
               ? EarlierOutput::Absent
               : EarlierOutput::Foreign;
  }
  DosStream file(static_cast<int>(opened.value));
  if (!platform::RegularFileSize(file.Handle())) return EarlierOutput::NotAFile;
  return IsPictureFile(file) ? EarlierOutput::PictureFile : EarlierOutput::Foreign;
}

}  // namespace pictorix
