/*
 * Holds the error state and the exact transfers, which call the virtual Read or Write once and
 * turn a short count into an error; an operation without an override ends the program.
 */
#include "stream/stream.h"

#include <cstring>

#include "platform/process.h"

namespace pictorix {

StreamErrorProc StreamErrorHook = nullptr;

void AbstractOperationStop() {
  static constexpr char kMessage[] = "Objects: Call to abstract method.\r\n";
  WriteStandardOutputRaw(kMessage, sizeof kMessage - 1);
  ExitImmediately(kExitCancelled);
}

std::uint16_t Stream::Read(void*, std::uint16_t) { AbstractOperationStop(); }
std::uint16_t Stream::Write(const void*, std::uint16_t) { AbstractOperationStop(); }
void Stream::Seek(std::int32_t) { AbstractOperationStop(); }
void Stream::Truncate() { AbstractOperationStop(); }
std::int32_t Stream::GetPos() { AbstractOperationStop(); }
std::int32_t Stream::GetSize() { AbstractOperationStop(); }

void Stream::Error(std::int16_t code, std::int16_t info) {
  // Both fields are set before the hook runs, so it sees the new error.
  status_ = code;
  error_info_ = info;
  if (StreamErrorHook != nullptr) StreamErrorHook(*this);
}

void Stream::ReadExact(void* buffer, std::uint16_t count) {
  if (Read(buffer, count) == count) return;
  // Bytes that did arrive are wiped too: 4 of 6 read still gives six zeros.
  std::memset(buffer, 0, count);
  // Read may have recorded its own error; Error would overwrite its code and info.
  if (status_ == StatusOk) Error(ReadError, 0);
}

void Stream::WriteExact(const void* buffer, std::uint16_t count) {
  if (Write(buffer, count) != count && status_ == StatusOk) Error(WriteError, 0);
}

}  // namespace pictorix
