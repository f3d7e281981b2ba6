// Byte streams with a sticky error state.
//
// A stream never throws: a failed service call is recorded as Status and
// ErrorInfo, and the operation yields its neutral result (0 bytes,
// position -1). The stream's own operations record an error only while
// none is recorded, so the first one stays; Error() itself records what it
// is given. Callers test Status after opening a file
// and otherwise rely on the neutral results.
#pragma once

#include <cstdint>

namespace pictorix {

enum StreamStatus : std::int16_t {
  StatusOk = 0,
  SeekError = 3,
  ReadError = 4,
  WriteError = 5,
  OpenError = 6,
  FileError = 7,
};

// Operations a class leaves to its descendants end the program: the message
// "Objects: Call to abstract method." and CR LF go straight to standard
// output, and the exit code is 255.
[[noreturn]] void AbstractOperationStop();

// The root of the stream family: destruction is virtual, so a stream is
// always destroyed through its owner's pointer to the base, and every field
// starts at zero (the member initializers below).
class BaseObject {
 public:
  virtual ~BaseObject() = default;

 protected:
  BaseObject() = default;
};

class Stream;
// Called with a stream that has just recorded an error, when set. Nothing
// in the program sets it; it is there for a debugging session to hook in.
using StreamErrorProc = void (*)(Stream& stream);
extern StreamErrorProc StreamErrorHook;

class Stream : public BaseObject {
 public:
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // Up to `count` bytes from the current position; fewer only at the end of
  // the data or after an error.
  virtual std::uint16_t Read(void* buffer, std::uint16_t count);
  virtual std::uint16_t Write(const void* buffer, std::uint16_t count);
  virtual void Seek(std::int32_t position);
  virtual void Truncate();
  virtual std::int32_t GetPos();
  virtual std::int32_t GetSize();

  // Records an error, overwriting an earlier one, then calls StreamErrorHook.
  void Error(std::int16_t code, std::int16_t info);

  // Exactly `count` bytes, or a zeroed buffer and ReadError (unless an error
  // is already recorded).
  void ReadExact(void* buffer, std::uint16_t count);
  // Exactly `count` bytes, or WriteError (unless an error is already recorded).
  void WriteExact(const void* buffer, std::uint16_t count);

  std::int16_t Status() const { return status_; }
  std::int16_t ErrorInfo() const { return error_info_; }

 protected:
  Stream() = default;
  // A stream opened anew starts without an error.
  void ClearError() {
    status_ = StatusOk;
    error_info_ = 0;
  }

 private:
  std::int16_t status_ = StatusOk;
  std::int16_t error_info_ = 0;
};

}  // namespace pictorix
