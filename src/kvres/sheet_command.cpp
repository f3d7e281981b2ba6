// kvres sheet FILE OUT.png|OUT.bmp: every picture on one 24-bit picture.
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kvres/command_support.h"
#include "kvres/picture_image.h"
#include "kvres/sheet.h"
#include "picture/input/stb_codecs.h"
#include "util/text.h"

namespace pictorix::kvres {
namespace {

// A sheet is a PNG or a BMP, and its name says which, in any case: any
// other name (out.jpg) would get bytes its name belies.
bool NamesASheetFormat(const std::string& path) {
  // The length test comes first because size() - 4 would wrap for a shorter name and make substr
  // throw.
  return WantsPng(path) || (path.size() >= 4 && UpperCase(path.substr(path.size() - 4)) == ".BMP");
}

}  // namespace

// The output name is checked before the resource file is opened, and the sheet is built whole in
// memory before WriteOutput, so a file without a usable picture ends the command before anything
// is written.
int Sheet(Context& context, const std::string& path, const std::string& outPath) {
  if (!NamesASheetFormat(outPath)) {
    return UsageError(context, "sheet", Quoted(outPath) + " ends neither in .png nor in .bmp");
  }
  if (!MayWriteOver(context, outPath, path)) return kExitProblem;
  const std::unique_ptr<ResourceFile> file = OpenComplete(context, path);
  if (!file) return kExitProblem;
  // Every id once, as the reader finds it; the pairs in rising id order.
  std::map<std::uint16_t, SheetPair> pairs;
  // One flag for each 16-bit id, so any entry.id is a valid index.
  std::vector<bool> seen(0x10000, false);
  std::size_t damaged = 0;
  for (const DirectoryEntry& entry : file->Directory()) {
    if (seen[entry.id]) continue;
    // Set before the checks below: ReadMember selects by id and takes the first entry, so a later
    // duplicate could not supply other bytes, even when the first one is unusable.
    seen[entry.id] = true;
    std::vector<std::uint8_t> bytes;
    // Entries outside the file, unread members and those that are no picture are passed over
    // without counting as damaged.
    if (!file->Inside(entry) || !file->ReadMember(entry.id, kLongestPictureMember, bytes) ||
        !ClassifyMember(bytes)) {
      continue;
    }
    const UnpackedPicture picture = UnpackPictureMember(bytes);
    if (!picture.problems.empty()) {
      ++damaged;
      continue;
    }
    const bool wide = picture.kind == PictureKind::Colours256;
    // A 256-colour id is brought down by the offset to meet its 16-colour partner. One below the
    // offset keeps its id, as the subtraction would wrap.
    const std::uint16_t pairId = wide && entry.id >= kColour256IdOffset
                                     ? static_cast<std::uint16_t>(entry.id - kColour256IdOffset)
                                     : entry.id;
    // Reached only after a clean unpacking, so no pair is created with both forms missing.
    SheetPair& pair = pairs[pairId];
    pair.id = pairId;
    std::optional<PictureImage>& slot = wide ? pair.colours256 : pair.colours16;
    // Two 256-colour members can map to one pair id, one below the offset and one above it; the
    // first in directory order stays.
    if (!slot) slot = ImageOfPicture(*picture.kind, picture.picture);
  }
  if (pairs.empty()) {
    return context.Fail(Quoted(path) + " holds no picture that can be shown");
  }
  std::vector<SheetPair> ordered;
  ordered.reserve(pairs.size());
  for (auto& [id, pair] : pairs) ordered.push_back(std::move(pair));
  const Canvas sheet = DrawSheet(ordered);
  const std::string picture = WantsPng(outPath)
                                  ? EncodePng(sheet.Width(), sheet.Height(), 3, sheet.Rgb())
                                  : WriteBmp24(sheet.Width(), sheet.Height(), sheet.Rgb());
  if (!WriteOutput(context, outPath, picture)) return kExitProblem;
  // The same limit as in DrawSheet, so the summary matches the sheet: 1003 ids give "1000 picture
  // ids (of 1003)".
  const std::size_t shown = std::min(ordered.size(), kSheetMostPairs);
  std::string summary = outPath + ": " + std::to_string(shown) + " picture ids";
  if (shown < ordered.size()) summary += " (of " + std::to_string(ordered.size()) + ")";
  if (damaged != 0) {
    summary += "; " + std::to_string(damaged) + " damaged members left out (see kvres check)";
  }
  context.Line(summary);
  return kExitDone;
}

}  // namespace pictorix::kvres
