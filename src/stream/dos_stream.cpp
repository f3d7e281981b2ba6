// Not yet built: the host file services are the stream issue's work.
#include "stream/dos_stream.h"

namespace pictorix {
DosStream::DosStream(std::string_view name, std::uint16_t mode) { Open(name, mode); }
DosStream::~DosStream() { Close(); }
void DosStream::Reopen(std::string_view name, std::uint16_t mode) { Open(name, mode); }
void DosStream::Open(std::string_view, std::uint16_t) { Error(OpenError, 2); }
void DosStream::Close() {}
std::uint16_t DosStream::Read(void*, std::uint16_t) { return 0; }
std::uint16_t DosStream::Write(const void*, std::uint16_t) { return 0; }
void DosStream::Seek(std::int32_t) {}
void DosStream::Truncate() {}
std::int32_t DosStream::GetPos() { return -1; }
std::int32_t DosStream::GetSize() { return -1; }
}  // namespace pictorix
