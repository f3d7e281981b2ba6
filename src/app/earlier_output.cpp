#include "app/earlier_output.h"

#include "platform/files.h"
#include "stream/dos_stream.h"

namespace pictorix {

EarlierOutput InspectEarlierOutput(std::string_view dosPath) {
  if (platform::FolderExists(dosPath)) return EarlierOutput::NotAFile;
  DosStream file(dosPath, kOpenReadOnly);
  if (file.Status() != StatusOk) {
    const int error = file.ErrorInfo();
    return error == platform::kDosFileNotFound || error == platform::kDosPathNotFound
               ? EarlierOutput::Absent
               : EarlierOutput::Foreign;
  }
  if (!platform::RegularFileSize(file.Handle())) return EarlierOutput::NotAFile;
  return EarlierOutput::PictureFile;
}

}  // namespace pictorix
