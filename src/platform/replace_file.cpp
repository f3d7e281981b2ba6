// The replace of a whole file's content, built on PendingFile the same way
// on every host: the old content stays until the new one is on disk.
#include "platform/files.h"

namespace pictorix::platform {

ReplaceResult ReplaceFileContent(std::string_view dosPath, std::string_view content, int* whyNot) {
  const std::unique_ptr<PendingFile> pending = PendingFile::Create(dosPath, whyNot);
  if (!pending) return ReplaceResult::CannotCreate;
  const int handle = pending->TakeHandle();
  // A write comes short only when the disk is full.
  const FileResult written = WriteFile(handle, content.data(), content.size());
  CloseFile(handle);
  if (!written.ok() || static_cast<std::size_t>(written.value) != content.size()) {
    if (whyNot) *whyNot = written.ok() ? kDosDiskFull : written.dosError;
    return ReplaceResult::WriteFailed;
  }
  return pending->Commit(whyNot) ? ReplaceResult::Ok : ReplaceResult::WriteFailed;
}

}  // namespace pictorix::platform
