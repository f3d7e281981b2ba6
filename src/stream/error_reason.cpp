/*
 * Maps a DOS error number to message text with a single stateless switch, where several numbers
 * may share one wording.
 */
#include "stream/error_reason.h"

#include "platform/files.h"

namespace pictorix {

std::string DosErrorReason(int dosError) {
  switch (dosError) {
    case platform::kDosFileNotFound:
    case platform::kDosPathNotFound:
      return "no such file or directory";
    case platform::kDosTooManyOpenFiles:
      return "too many open files";
    case platform::kDosAccessDenied:
      return "permission denied";
    case platform::kDosInvalidHandle:
      return "bad file descriptor";
    case platform::kDosInsufficientMemory:
      return "cannot allocate memory";
    case platform::kDosWriteProtected:
      return "read-only file system";
    case platform::kDosSeekError:
      return "illegal seek";
    case platform::kDosWriteFault:
    case platform::kDosReadFault:
    case platform::kDosGeneralFailure:
      return "input/output error";
    // ResourceWriter::Done also records this number itself, when a write failed and its stream
    // holds no error number.
    case platform::kDosDiskFull:
      return "no space left on device";
    // Numbers without a wording stay identifiable by their digits, such as the kDosInvalidAccess
    // that DosStream::Open records.
    default:
      return "DOS error " + std::to_string(dosError);
  }
}

}  // namespace pictorix
