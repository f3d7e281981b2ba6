// The one-read path for small files, the same on every host: it is built
// from the host's own file services.
#include "platform/files.h"

namespace pictorix::platform {

std::optional<std::size_t> ReadWholeSmallFile(int handle, std::span<std::uint8_t> buffer) {
  const std::optional<std::int64_t> size = RegularFileSize(handle);
  if (!size || *size < 0 || static_cast<std::uint64_t>(*size) > buffer.size()) return std::nullopt;
  const auto wanted = static_cast<std::size_t>(*size);
  std::size_t got = 0;
  // One read takes a regular file whole; the loop is for a host that hands
  // it over in parts, and ends at the file's end should it have shrunk.
  while (got < wanted) {
    const FileResult read = ReadFile(handle, buffer.data() + got, wanted - got);
    if (!read.ok()) {
      SeekFile(handle, 0, SeekOrigin::Start);
      return std::nullopt;
    }
    if (read.value == 0) break;
    got += static_cast<std::size_t>(read.value);
  }
  return got;
}

}  // namespace pictorix::platform
