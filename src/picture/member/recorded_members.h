// Members kept in memory, for a conversion done away from the output file:
// they are handed on later, in the order the to-do list gives, exactly as
// the encoder handed them over.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "picture/member/member_sink.h"

namespace pictorix {

class RecordedMembers final : public MemberSink {
 public:
  bool OpenMember(std::uint16_t id) override {
    members_.push_back(Member{id, pieces_.size()});
    return true;
  }
  void WriteExact(std::span<const std::uint8_t> bytes) override {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    pieces_.push_back(bytes.size());
  }

  // The same OpenMember calls and pieces to `sink`. A member that `sink`
  // does not begin loses its pieces, as the encoder drops them then.
  void HandOn(MemberSink& sink) const {
    std::size_t at = 0;
    for (std::size_t m = 0; m < members_.size(); ++m) {
      const std::size_t end = m + 1 < members_.size() ? members_[m + 1].firstPiece : pieces_.size();
      const bool begun = sink.OpenMember(members_[m].id);
      for (std::size_t p = members_[m].firstPiece; p < end; ++p) {
        if (begun) sink.WriteExact(std::span<const std::uint8_t>(bytes_.data() + at, pieces_[p]));
        at += pieces_[p];
      }
    }
  }

  void Clear() {
    members_.clear();
    pieces_.clear();
    bytes_.clear();
  }

 private:
  struct Member {
    std::uint16_t id;
    std::size_t firstPiece;
  };
  std::vector<Member> members_;
  std::vector<std::size_t> pieces_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace pictorix
