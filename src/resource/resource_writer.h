// Makes a resource file on a new, empty stream: a provisional "rz" header
// at once, the members one after another, and at Done the directory and the
// final "RZ" header.
#pragma once

#include <cstdint>
#include <memory>

#include "resource/resource_reader.h"

namespace pictorix {

class ResourceWriter final : public ResourceReader {
 public:
  // Writes the provisional header. Yields null (and closes `base`) when no
  // free memory for the first directory block is to be had.
  static std::unique_ptr<ResourceWriter> Create(std::unique_ptr<Stream> base);
  // Without Done the file keeps its "rz" header: it is closed, not completed.
  ~ResourceWriter() override;

  // Closes the open member's entry and begins a new one at the end of the
  // file. False when memory for a further directory block is lacking.
  bool OpenMember(std::uint16_t id) override;

  std::uint16_t Write(const void* buffer, std::uint16_t count) override;
  std::int32_t GetSize() override;

  // Appends the directory, writes the final header and closes the file.
  // The "RZ" header is written only when no write of the file failed;
  // yields true exactly then.
  bool Done();

 private:
  explicit ResourceWriter(std::unique_ptr<Stream> base);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pictorix
