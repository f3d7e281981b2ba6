// Not yet built.
#include "resource/resource_reader.h"

namespace pictorix {
std::unique_ptr<ResourceReader> ResourceReader::Create(std::unique_ptr<Stream> base) {
  return std::unique_ptr<ResourceReader>(new ResourceReader(std::move(base)));
}
ResourceReader::ResourceReader(std::unique_ptr<Stream> base) : base_(std::move(base)) {
  current_ = base_.get();
}
ResourceReader::~ResourceReader() = default;
bool ResourceReader::OpenMember(std::uint16_t) { return false; }
void ResourceReader::SetNextReader(std::unique_ptr<ResourceReader> next) {
  next_reader_ = std::move(next);
}
std::uint16_t ResourceReader::Read(void*, std::uint16_t) { return 0; }
void ResourceReader::Seek(std::int32_t) {}
std::int32_t ResourceReader::GetPos() { return 0; }
std::int32_t ResourceReader::GetSize() { return member_size_; }
}  // namespace pictorix
