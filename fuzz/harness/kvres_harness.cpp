// A resource file of any bytes through kvres check, list and extract. The
// model: no command meets an exception or an unexplained failure; check
// and extract agree (a file whose header offers no directory gives no
// picture, a picture that extract shows has no problem in check, and a
// file that check passes gives every picture); an extracted BMP holds the
// pixels that the converter's decoder finds in the member; the converter
// takes a file for one of its own exactly when check passes it and every
// member is a picture.
#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "harness_support.h"
#include "kvres/commands.h"
#include "picture/member/picture_file.h"
#include "picture/member/picture_member.h"
#include "resource/resource_reader.h"
#include "support/memory_stream.h"

namespace pictorix::fuzz {
namespace {

struct CommandRun {
  int exitCode = 0;
  std::string output;
};

CommandRun Kvres(const std::vector<std::string>& arguments) {
  RecordingConsole console;
  CommandRun run;
  run.exitCode = kvres::RunKvres(arguments, console);
  run.output = console.Output();
  return run;
}

bool Contains(const std::string& text, std::string_view piece) {
  return text.find(piece) != std::string::npos;
}

// The reasons extract gives for a member it cannot show; any other
// "kvres: " line is an exception or a fault that escaped the checks.
bool KnownExtractRefusal(const std::string& output) {
  constexpr std::array<std::string_view, 6> kReasons = {
      " holds no member ",   " runs past the end of the file",
      "cannot read member ", " is not a picture",
      " is damaged: ",       "cannot create "};
  return std::any_of(kReasons.begin(), kReasons.end(),
                     [&](std::string_view reason) { return Contains(output, reason); });
}

// The pixel indices of an 8-bit BMP of 105 x 93 as extract writes it,
// top row first; nullopt when it is not such a file.
std::optional<std::vector<std::uint8_t>> ExtractedIndices(const std::string& bmp) {
  constexpr std::size_t kStride = (kFrameWidth + 3) / 4 * 4;
  if (bmp.size() < 54 || bmp.compare(0, 2, "BM") != 0) return std::nullopt;
  std::uint32_t offset = 0;
  for (int i = 0; i < 4; ++i)
    offset |= std::uint32_t{static_cast<std::uint8_t>(bmp[10 + i])} << (8 * i);
  if (bmp[28] != 8 || offset > bmp.size() || bmp.size() - offset < kStride * kFrameHeight) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> indices;
  for (int y = 0; y < kFrameHeight; ++y) {
    const std::size_t row = offset + static_cast<std::size_t>(kFrameHeight - 1 - y) * kStride;
    for (int x = 0; x < kFrameWidth; ++x)
      indices.push_back(static_cast<std::uint8_t>(bmp[row + x]));
  }
  return indices;
}

// The indices the converter's own decoder finds in a member.
std::optional<std::vector<std::uint8_t>> DecodedIndices(const std::string& file,
                                                        const DirectoryEntry& entry) {
  if (entry.position > file.size() || entry.length > file.size() - entry.position) {
    return std::nullopt;
  }
  const auto* start = reinterpret_cast<const std::uint8_t*>(file.data()) + entry.position;
  const MemberDecodeResult decoded = DecodePictureMember({start, entry.length});
  if (decoded.status != MemberDecodeStatus::Ok &&
      decoded.status != MemberDecodeStatus::TrailingBytes) {
    return std::nullopt;
  }
  const std::optional<PictureKind> kind = IdentifyPicture(decoded.bytes);
  if (!kind) return std::nullopt;
  std::vector<std::uint8_t> indices;
  if (*kind == PictureKind::Colours256) {
    const auto pixels = decoded.bytes.begin() + kPictureHeaderSize + kPaletteExtension256Bytes;
    indices.assign(pixels, decoded.bytes.end());
    return indices;
  }
  const std::size_t pixels = kPictureHeaderSize + kPaletteExtension16Bytes;
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      indices.push_back(Index16At(decoded.bytes.data() + pixels + y * kPixels16RowBytes, x));
    }
  }
  return indices;
}

}  // namespace

void FuzzKvres(Bytes data) {
  const std::string file = AsText(data);
  const std::string folder = ScratchFolder::Instance().Fresh();
  const std::string path = folder + "in.res";
  const std::string out = folder + "out.bmp";
  WriteWholeFile(path, file);

  const CommandRun check = Kvres({"check", path});
  Expect(check.exitCode == kvres::kExitDone || check.exitCode == kvres::kExitProblem,
         "check ends with 0 or 1");
  Expect(!Contains(check.output, "kvres: "), "check meets no failure of its own: " + check.output);
  const CommandRun list = Kvres({"list", path});
  Expect(list.exitCode == check.exitCode || list.exitCode == kvres::kExitDone,
         "list works wherever check does");
  Expect(!Contains(list.output, "kvres: "), "list meets no failure of its own: " + list.output);
  // The converter replaces exactly what it could have written: a file
  // that check passes and whose members list shows as pictures, or one
  // that an interrupted run left unfinished.
  testing::MemoryStream stream(file);
  const bool unfinished = file.size() >= kResourceHeaderSize && file.compare(0, 2, "rz") == 0;
  Expect(IsPictureFile(stream) == (unfinished || (check.exitCode == kvres::kExitDone &&
                                                  !Contains(list.output, "  other data"))),
         "the converter and check agree on the files a run may replace: " + check.output);
  // Only a complete file offers its directory; its problems are entries'.
  const bool directoryOffered =
      check.exitCode == kvres::kExitDone || Contains(check.output, ": entry ");

  auto reader = ResourceReader::Create(std::make_unique<testing::MemoryStream>(file));
  const std::vector<DirectoryEntry> directory =
      reader ? reader->Directory() : std::vector<DirectoryEntry>{};
  std::vector<std::uint16_t> ids;
  for (std::size_t i = 0; i < directory.size() && ids.size() < 6; ++i) {
    if (std::find(ids.begin(), ids.end(), directory[i].id) == ids.end())
      ids.push_back(directory[i].id);
  }
  for (const std::uint16_t id : ids) {
    std::error_code ignored;
    std::filesystem::remove(out, ignored);
    const CommandRun extract = Kvres({"extract", path, std::to_string(id), out});
    const std::size_t first = static_cast<std::size_t>(
        std::find_if(directory.begin(), directory.end(),
                     [id](const DirectoryEntry& e) { return e.id == id; }) -
        directory.begin());
    const std::string entryText =
        ": entry " + std::to_string(first) + " (id " + std::to_string(id) + "): ";
    if (extract.exitCode != kvres::kExitDone) {
      Expect(extract.exitCode == kvres::kExitProblem, "extract ends with 0 or 1");
      Expect(!directoryOffered || KnownExtractRefusal(extract.output),
             "extract refuses a member only for a known reason: " + extract.output);
      Expect(check.exitCode != kvres::kExitDone || Contains(extract.output, " is not a picture"),
             "a file that check passes gives every picture: " + extract.output);
      continue;
    }
    Expect(directoryOffered, "no picture comes from a file without a directory");
    Expect(!Contains(check.output, entryText), "a picture that extract shows passes check");
    const std::optional<std::vector<std::uint8_t>> shown = ExtractedIndices(ReadWholeFile(out));
    Expect(shown.has_value(), "extract writes an 8-bit BMP of 105 x 93");
    const std::optional<std::vector<std::uint8_t>> decoded = DecodedIndices(file, directory[first]);
    Expect(decoded.has_value() && *decoded == *shown,
           "extract shows the pixels the converter's decoder finds");
  }
}

}  // namespace pictorix::fuzz
