// The stream over one open host file, the only stream that touches the file
// system. No buffering: every Read and Write is one service call.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "stream/stream.h"

namespace pictorix {

inline constexpr std::uint16_t kOpenReadOnly = 0x3D00;      // open an existing file, read only
inline constexpr std::uint16_t kCreateOrTruncate = 0x3C00;  // create, or cut to length 0

class DosStream final : public Stream {
 public:
  // Opens (or creates) the file; the name is cut to its first 79
  // characters. A failed open records OpenError with the DOS error number.
  DosStream(std::string_view name, std::uint16_t mode);
  // The stream over a file opened already, by its host file number; it
  // closes the file as any DosStream does.
  explicit DosStream(int openHandle);
  ~DosStream() override;  // closes the file when it is open

  // Opens another file in this stream, starting again without an error.
  void Reopen(std::string_view name, std::uint16_t mode);

  std::uint16_t Read(void* buffer, std::uint16_t count) override;
  std::uint16_t Write(const void* buffer, std::uint16_t count) override;
  void Seek(std::int32_t position) override;
  void Truncate() override;
  std::int32_t GetPos() override;
  std::int32_t GetSize() override;

  // The whole file, read at once from its start when it is a regular file
  // of at most buffer.size() bytes: its length. None otherwise, with the
  // stream at the start of the file as before.
  std::optional<std::size_t> ReadWholeSmallFile(std::span<std::uint8_t> buffer);

  int Handle() const { return handle_; }
  // The host's own number for the failure that Status records (errno,
  // GetLastError); 0 without one, or when the stream itself found the fault
  // (a short read).
  int HostError() const { return hostError_; }

 private:
  void Open(std::string_view name, std::uint16_t mode);
  void Close();
  // Records the error of a failed service call and the host's number.
  void Fail(std::int16_t code, int dosError, int hostError);

  int handle_ = -1;
  int hostError_ = 0;
  std::uint32_t writtenSinceDiskStart_ = 0;  // bytes written since the disk was asked last
};

}  // namespace pictorix
