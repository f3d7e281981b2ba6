// The receiver of the encoder's members: the output resource file (the
// converter's driver makes that sink) or, for a conversion done away from
// it, members kept in memory (recorded_members.h).
#pragma once

#include <cstdint>
#include <span>

namespace pictorix {

class MemberSink {
 public:
  virtual ~MemberSink() = default;
  // Begins a member: every byte written after it belongs to that member.
  // False when the member cannot be begun.
  virtual bool OpenMember(std::uint16_t id) = 0;
  // Hands on 1 to 4096 bytes of the open member.
  virtual void WriteExact(std::span<const std::uint8_t> bytes) = 0;
};

}  // namespace pictorix
