// kvres extract FILE ID OUT.bmp: one picture as an 8-bit BMP in its
// colours.
#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "kvres/command_support.h"
#include "kvres/picture_image.h"
#include "picture/member/picture_member.h"

namespace pictorix::kvres {
namespace {

// A member id: decimal digits only, 0 to 65535.
std::optional<std::uint16_t> ParseId(const std::string& text) {
  unsigned value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, fault] = std::from_chars(text.data(), end, value);
  // from_chars skips no blanks and takes no minus sign for an unsigned value, and it reports a
  // number too large for the type as a fault. Comparing `stop` with the end turns down "12x", and
  // the last test turns down 65536, which fits an unsigned but not an id. Leading zeros pass:
  // "007" is 7.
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
  // Asked before the read, although ReadMember refuses such an entry as well, so that the message
  // can name the cause instead of a plain read failure.
  if (!file.Inside(*entry)) {
    context.Fail(member + " of " + Quoted(path) + " runs past the end of the file");
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  // The limit keeps a member with a long tail, or one of other data, from being read whole.
  if (!file.ReadMember(id, kLongestPictureMember, bytes)) {
    context.Fail("cannot read " + member + " of " + Quoted(path));
    return std::nullopt;
  }
  if (!ClassifyMember(bytes)) {
    context.Fail(member + " of " + Quoted(path) + " is not a picture");
    return std::nullopt;
  }
  const UnpackedPicture picture = UnpackPictureMember(bytes);
  // One problem is enough to refuse the picture, even if its pixels could be recovered; only the
  // first is named.
  if (!picture.problems.empty()) {
    context.Fail(member + " of " + Quoted(path) + " is damaged: " + picture.problems.front());
    return std::nullopt;
  }
  return ImageOfPicture(*picture.kind, picture.picture);
}

}  // namespace

int Extract(Context& context, const std::vector<std::string>& arguments) {
  // --colours=256|16 names the form of the picture the id stands for;
  // without it the id is the member's own (1001 the 16-colour form,
  // 21001 the 256-colour one, as the converter stores them).
  std::optional<PictureKind> form;
  // Index of FILE in the arguments: 0 without an option, 1 behind one.
  std::size_t first = 0;
  // rfind with position 0 can match only at the start, so this is a prefix test. A FILE whose name
  // begins with "--" is taken for an option here.
  if (!arguments.empty() && arguments.front().rfind("--", 0) == 0) {
    const std::string& option = arguments.front();
    if (option == "--colours=256") {
      form = PictureKind::Colours256;
    } else if (option == "--colours=16") {
      form = PictureKind::Colours16;
    } else if (option.rfind("--colours", 0) == 0) {
      return UsageError(context, "extract", Quoted(option) + ": use --colours=256 or --colours=16");
    } else {
      return UsageError(context, "extract", "unknown option " + Quoted(option));
    }
    first = 1;
  }
  // `first` is 1 only when there was an argument to count, so this cannot wrap. "--colours=16
  // kv.res 1001 a.bmp" gives 4 - 1 = 3.
  if (arguments.size() - first != 3) {
    return UsageError(context, "extract", "wrong number of arguments for extract");
  }
  const std::string& path = arguments[first];
  const std::string& idText = arguments[first + 1];
  const std::string& outPath = arguments[first + 2];
  const std::optional<std::uint16_t> pictureId = ParseId(idText);
  if (!pictureId) {
    return UsageError(context, "extract", Quoted(idText) + " is not a member id (0 to 65535)");
  }
  // With --colours=256 the id 1001 becomes member 21001; with --colours=16 it stays 1001.
  const std::uint16_t id = form ? PictureMemberId(*pictureId, *form) : *pictureId;
  // Settled before the resource file is opened, so a refused output path costs no reading and
  // touches nothing.
  if (!MayWriteOver(context, outPath, path)) return kExitProblem;
  const std::unique_ptr<ResourceFile> file = OpenComplete(context, path);
  if (!file) return kExitProblem;
  const std::optional<PictureImage> image = LoadPicture(context, *file, path, id);
  if (!image) return kExitProblem;
  // The member number does not prove the form: a 16-colour picture stored under 21001 is turned
  // down when 256 colours were asked for.
  if (form && image->kind != *form) {
    return context.Fail("member " + std::to_string(id) + " of " + Quoted(path) + " is a " +
                        KindName(image->kind) + ", not a " + KindName(*form));
  }
  // The whole output is made in memory first; an empty result is left for WriteOutput to report.
  const std::string picture = WantsPng(outPath) ? ImageAsPng(*image) : ImageAsBmp(*image);
  if (!WriteOutput(context, outPath, picture)) return kExitProblem;
  context.Line(outPath + ": " + KindName(image->kind) + " of member " + std::to_string(id));
  return kExitDone;
}

}  // namespace pictorix::kvres
