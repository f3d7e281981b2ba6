// A member sink that keeps what the encoder hands it, for the encoder's
// tests.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "picture/member/member_sink.h"

namespace pictorix::testing {

// Keeps opened members in memory and appends written bytes to the newest one, so tests can compare
// content and write sizes afterwards.
class RecordingSink final : public MemberSink {
 public:
  struct Member {
    std::uint16_t id = 0;
    std::vector<std::uint8_t> bytes;
  };

  bool OpenMember(std::uint16_t id) override {
    if (!acceptMembers) return false;
    members.push_back(Member{id, {}});
    return true;
  }
  void WriteExact(std::span<const std::uint8_t> bytes) override {
    // Logged before the check below, so writes that reach no member are listed too.
    writeSizes.push_back(bytes.size());
    if (members.empty()) {
      writesOutsideMembers += bytes.size();
      return;
    }
    members.back().bytes.insert(members.back().bytes.end(), bytes.begin(), bytes.end());
  }

  // A test clears this to make OpenMember fail without recording a member.
  bool acceptMembers = true;
  std::vector<Member> members;
  std::vector<std::size_t> writeSizes;
  std::size_t writesOutsideMembers = 0;
};

}  // namespace pictorix::testing
