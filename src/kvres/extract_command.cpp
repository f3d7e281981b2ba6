// kvres extract FILE ID OUT.bmp: one picture as an 8-bit BMP in its
// colours.
#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "kvres/command_support.h"
#include "kvres/picture_image.h"

namespace pictorix::kvres {
namespace {

// A member id: decimal digits only, 0 to 65535.
std::optional<std::uint16_t> ParseId(const std::string& text) {
  unsigned value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, fault] = std::from_chars(text.data(), end, value);
  if (text.empty() || text.front() == '+' || fault != std::errc() || stop != end ||
      value > 0xFFFF) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

// The member's picture; nullopt after a message when it has none.
std::optional<PictureImage> LoadPicture(Context& context, ResourceFile& file,
                                        const std::string& path, std::uint16_t id) {
  const std::string member = "member " + std::to_string(id);
  const DirectoryEntry* entry = file.FirstEntry(id);
  if (entry == nullptr) {
    context.Fail(Quoted(path) + " holds no " + member);
    return std::nullopt;
  }
  if (!file.Inside(*entry)) {
    context.Fail(member + " of " + Quoted(path) + " runs past the end of the file");
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  if (!file.ReadMember(id, kLongestPictureMember, bytes)) {
    context.Fail("cannot read " + member + " of " + Quoted(path));
    return std::nullopt;
  }
  if (!ClassifyMember(bytes)) {
    context.Fail(member + " of " + Quoted(path) + " is not a picture");
    return std::nullopt;
  }
  const UnpackedPicture picture = UnpackPictureMember(bytes);
  if (!picture.problems.empty()) {
    context.Fail(member + " of " + Quoted(path) + " is damaged: " + picture.problems.front());
    return std::nullopt;
  }
  return ImageOfPicture(*picture.kind, picture.picture);
}

}  // namespace

int Extract(Context& context, const std::string& path, const std::string& idText,
            const std::string& outPath) {
  const std::optional<std::uint16_t> id = ParseId(idText);
  if (!id) {
    context.Line("kvres: " + Quoted(idText) + " is not a member id (0 to 65535)");
    context.console.WriteText(kUsageText);
    return kExitUsage;
  }
  if (!MayWriteOver(context, outPath, path)) return kExitProblem;
  const std::unique_ptr<ResourceFile> file = OpenComplete(context, path);
  if (!file) return kExitProblem;
  const std::optional<PictureImage> image = LoadPicture(context, *file, path, *id);
  if (!image) return kExitProblem;
  const std::string picture = WantsPng(outPath) ? ImageAsPng(*image) : ImageAsBmp(*image);
  if (!WriteOutput(context, outPath, picture)) return kExitProblem;
  context.Line(outPath + ": " + KindName(image->kind) + " of member " + std::to_string(*id));
  return kExitDone;
}

}  // namespace pictorix::kvres
