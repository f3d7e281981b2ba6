/*
 * Shifts positions between a member and the stream beneath it: Seek adds the member's start,
 * GetPos subtracts it, and both clamp the result to the signed 32-bit range.
 */
#include "resource/member_window.h"

#include <algorithm>
#include <limits>

namespace pictorix {

std::int32_t ToStreamPosition(std::int64_t position) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(position, std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max()));
}

std::uint16_t MemberWindow::Read(void* buffer, std::uint16_t count) {
  return stream_ ? stream_->Read(buffer, count) : 0;
}

void MemberWindow::Seek(std::int32_t position) {
  // The sum is 64-bit because start_ is: 3000000000 + 10 becomes 2147483647 instead of wrapping.
  if (stream_) stream_->Seek(ToStreamPosition(start_ + position));
}

std::int32_t MemberWindow::GetPos() {
  if (!stream_) return -1;
  const std::int32_t position = stream_->GetPos();
  // A stream in error answers -1; that stays the answer.
  if (position < 0) return -1;
  return ToStreamPosition(position - start_);
}

}  // namespace pictorix
