// The output resource file as the place where the encoder's members go.
#pragma once

#include <cstdint>
#include <span>

#include "picture/member/member_sink.h"
#include "resource/resource_writer.h"

namespace pictorix {

class WriterSink final : public MemberSink {
 public:
  explicit WriterSink(ResourceWriter& writer) : writer_(writer) {}
  bool OpenMember(std::uint16_t id) override { return writer_.OpenMember(id); }
  void WriteExact(std::span<const std::uint8_t> bytes) override {
    writer_.WriteExact(bytes.data(), static_cast<std::uint16_t>(bytes.size()));
  }

 private:
  ResourceWriter& writer_;
};

}  // namespace pictorix
