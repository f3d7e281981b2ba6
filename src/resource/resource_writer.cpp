// Not yet built.
#include "resource/resource_writer.h"

namespace pictorix {
struct ResourceWriter::Impl {};
std::unique_ptr<ResourceWriter> ResourceWriter::Create(std::unique_ptr<Stream> base) {
  return std::unique_ptr<ResourceWriter>(new ResourceWriter(std::move(base)));
}
ResourceWriter::ResourceWriter(std::unique_ptr<Stream> base) : ResourceReader(std::move(base)) {}
ResourceWriter::~ResourceWriter() = default;
bool ResourceWriter::OpenMember(std::uint16_t) { return true; }
std::uint16_t ResourceWriter::Write(const void*, std::uint16_t count) { return count; }
std::int32_t ResourceWriter::GetSize() { return 0; }
bool ResourceWriter::Done() { return true; }
}  // namespace pictorix
