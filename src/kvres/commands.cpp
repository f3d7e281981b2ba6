#include "kvres/commands.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <map>
#include <memory>
#include <new>
#include <optional>

#include "kvres/picture_framing.h"
#include "kvres/picture_image.h"
#include "kvres/resource_file.h"
#include "kvres/sheet.h"
#include "kvres/unregister.h"
#include "picture/stb_codecs.h"
#include "stream/dos_stream.h"
#include "util/text.h"

namespace pictorix::kvres {

const char kUsageText[] =
    "Usage: kvres COMMAND FILE [ARGUMENTS]\n"
    "       kvres unregister KVH-DIR NAME\n"
    "\n"
    "Shows what a Korvath resource file holds (kv.res, or a file the converter\n"
    "wrote, such as bmps.res) and its pictures as Korvath shows them.\n"
    "\n"
    "  kvres list FILE               the header and one line per directory entry:\n"
    "                                id, position, length and what the member is\n"
    "  kvres extract FILE ID OUT     the picture member ID (the first one with that\n"
    "                                id) as an 8-bit BMP of 105 x 93 in its colours;\n"
    "                                a PNG of its colours when OUT ends in .png\n"
    "  kvres sheet FILE OUT          every picture on one 24-bit BMP (a PNG when OUT\n"
    "                                ends in .png): the 256-colour and the 16-colour\n"
    "                                form of each id side by side, the id written\n"
    "                                under the pair\n"
    "  kvres check FILE              verifies the header, the directory, the entries\n"
    "                                and the framing of every picture member; one\n"
    "                                line per problem\n"
    "  kvres unregister KVH-DIR NAME removes the registration of the resource file\n"
    "                                NAME from KVH-DIR's kv-res.cfg: every line whose\n"
    "                                first word is NAME, in any case; every other\n"
    "                                byte stays. The resource file is not deleted\n"
    "  kvres help                    this text (also --help)\n"
    "\n"
    "A member is a picture when one of its two size fields (bytes 0..3 and 4..5)\n"
    "holds 9963, the size of a 256-colour picture, or 4950, that of a 16-colour\n"
    "one; every other member is other data. On the sheet a 256-colour picture\n"
    "under id N + 20000 stands beside the 16-colour picture under id N, as the\n"
    "converter stores them; the sheet shows at most 1000 pairs.\n"
    "\n"
    "Exit codes: 0 done, 1 the file cannot be read or check found a problem\n"
    "(also for an unfinished \"rz\" file; for unregister: kv-res.cfg is missing or\n"
    "cannot be read or replaced), 2 wrong command line.\n";

namespace {

struct Context {
  Console& console;
  void Line(const std::string& text) { console.WriteLine(text); }
  int Fail(const std::string& text) {
    Line("kvres: " + text);
    return kExitProblem;
  }
};

std::string Quoted(const std::string& name) { return "`" + name + "'"; }

std::string RightAligned(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string Column(std::uint64_t value, std::size_t width) {
  return RightAligned(std::to_string(value), width);
}

std::string EntryName(std::size_t index, const DirectoryEntry& entry) {
  return "entry " + std::to_string(index) + " (id " + std::to_string(entry.id) + ")";
}

std::string SignatureText(const ResourceHeader& header) {
  return TwoBytesText(static_cast<std::uint8_t>(header.signature[0]),
                      static_cast<std::uint8_t>(header.signature[1]));
}

// Why a file offers no directory to work on, as one line after the file's
// name; empty for a complete file.
std::string HeaderProblem(const ResourceFile& file) {
  const ResourceHeader& header = file.Header();
  const std::string size = std::to_string(file.FileSize()) + " bytes";
  switch (file.State()) {
    case HeaderState::TooShort:
      return size + ", too short for the 8-byte header of a resource file";
    case HeaderState::NotResourceFile:
      return "not a resource file: its signature is " + SignatureText(header) + ", not \"RZ\"";
    case HeaderState::Unfinished:
      return "unfinished resource file (signature \"rz\"), " + size +
             ": its writer never completed it, so it has no directory and its members cannot "
             "be told apart";
    case HeaderState::DirectoryOutside:
      return "the directory of " + std::to_string(header.entryCount) + " entries at " +
             std::to_string(header.directoryPosition) + " runs past the end of the file (" + size +
             ")";
    case HeaderState::DirectoryTooLarge:
      return "the directory of " + std::to_string(header.entryCount) +
             " entries is more than the resource reader holds";
    case HeaderState::Complete:
      break;
  }
  return {};
}

// Opens the file; null after a message when it cannot be opened or has no
// directory to work on.
std::unique_ptr<ResourceFile> OpenComplete(Context& context, const std::string& path) {
  std::string error;
  std::unique_ptr<ResourceFile> file = ResourceFile::Open(path, error);
  if (!file) {
    context.Fail(Quoted(path) + ": " + error);
    return nullptr;
  }
  if (const std::string problem = HeaderProblem(*file); !problem.empty()) {
    context.Line(path + ": " + problem);
    return nullptr;
  }
  return file;
}

// What one directory entry holds, for list and check.
struct EntryView {
  bool inside = false;
  bool readable = false;
  UnpackedPicture picture;  // without a kind for other data
};

EntryView ViewEntry(ResourceFile& file, const DirectoryEntry& entry) {
  EntryView view;
  view.inside = file.Inside(entry);
  if (!view.inside) return view;
  std::vector<std::uint8_t> bytes;
  view.readable = file.ReadEntry(entry, kLongestPictureMember, bytes);
  if (view.readable && ClassifyMember(bytes)) {
    view.picture = UnpackPictureMember(bytes);
  }
  return view;
}

int List(Context& context, const std::string& path) {
  const std::unique_ptr<ResourceFile> file = OpenComplete(context, path);
  if (!file) return kExitProblem;
  const auto& entries = file->Directory();
  context.Line(path + ": complete resource file (signature \"RZ\"), " +
               std::to_string(file->FileSize()) + " bytes, directory at " +
               std::to_string(file->Header().directoryPosition) + ", " +
               std::to_string(entries.size()) + (entries.size() == 1 ? " entry" : " entries"));
  if (entries.empty()) return kExitDone;
  context.Line("entry     id    position      length  member");
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const DirectoryEntry& entry = entries[i];
    const EntryView view = ViewEntry(*file, entry);
    std::string what;
    if (!view.inside) {
      what = "outside the file";
    } else if (!view.readable) {
      what = "cannot be read";
    } else {
      what = KindName(view.picture.kind);
      if (view.picture.kind && !view.picture.problems.empty()) {
        what += " (damaged, see kvres check)";
      }
    }
    context.Line(Column(i, 5) + Column(entry.id, 7) + Column(entry.position, 12) +
                 Column(entry.length, 12) + "  " + what);
  }
  return kExitDone;
}

int Check(Context& context, const std::string& path) {
  const std::unique_ptr<ResourceFile> file = OpenComplete(context, path);
  if (!file) return kExitProblem;
  const auto& entries = file->Directory();
  std::size_t problems = 0;
  std::size_t pictures = 0;
  const auto report = [&](std::size_t index, const std::string& text) {
    context.Line(path + ": " + EntryName(index, entries[index]) + ": " + text);
    ++problems;
  };
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const DirectoryEntry& entry = entries[i];
    const EntryView view = ViewEntry(*file, entry);
    if (!view.inside) {
      report(i, std::to_string(entry.length) + " bytes at " + std::to_string(entry.position) +
                    " run past the end of the file (" + std::to_string(file->FileSize()) +
                    " bytes)");
    } else if (!view.readable) {
      report(i, "cannot be read");
    } else if (view.picture.kind) {
      ++pictures;
      for (const std::string& problem : view.picture.problems) report(i, problem);
    }
  }
  if (problems != 0) return kExitProblem;
  context.Line(path + ": no problems (" + std::to_string(entries.size()) + " entries, " +
               std::to_string(pictures) + " pictures)");
  return kExitDone;
}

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

// A name ending in ".png", in any case, asks for a PNG; any other for a BMP.
bool WantsPng(const std::string& path) {
  return path.size() >= 4 && UpperCase(path.substr(path.size() - 4)) == ".PNG";
}

bool WriteOutput(Context& context, const std::string& path, const std::string& bytes) {
  if (bytes.empty()) {
    context.Fail("cannot make the picture for " + Quoted(path));
    return false;
  }
  if (path.size() > kPathStringCapacity) {
    context.Fail("the name " + Quoted(path) + " is longer than " +
                 std::to_string(kPathStringCapacity) + " characters");
    return false;
  }
  DosStream out(path, kCreateOrTruncate);
  if (out.Status() != StatusOk) {
    context.Fail("cannot create " + Quoted(path));
    return false;
  }
  for (std::size_t done = 0; done < bytes.size();) {
    const auto piece =
        static_cast<std::uint16_t>(std::min<std::size_t>(bytes.size() - done, 0x8000));
    out.WriteExact(bytes.data() + done, piece);
    done += piece;
  }
  if (out.Status() != StatusOk) {
    context.Fail("cannot write " + Quoted(path));
    return false;
  }
  return true;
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

int Extract(Context& context, const std::string& path, const std::string& idText,
            const std::string& outPath) {
  const std::optional<std::uint16_t> id = ParseId(idText);
  if (!id) {
    context.Line("kvres: " + Quoted(idText) + " is not a member id (0 to 65535)");
    context.console.WriteText(kUsageText);
    return kExitUsage;
  }
  const std::unique_ptr<ResourceFile> file = OpenComplete(context, path);
  if (!file) return kExitProblem;
  const std::optional<PictureImage> image = LoadPicture(context, *file, path, *id);
  if (!image) return kExitProblem;
  const std::string picture = WantsPng(outPath) ? ImageAsPng(*image) : ImageAsBmp(*image);
  if (!WriteOutput(context, outPath, picture)) return kExitProblem;
  context.Line(outPath + ": " + KindName(image->kind) + " of member " + std::to_string(*id));
  return kExitDone;
}

int Sheet(Context& context, const std::string& path, const std::string& outPath) {
  const std::unique_ptr<ResourceFile> file = OpenComplete(context, path);
  if (!file) return kExitProblem;
  // Every id once, as the reader finds it; the pairs in rising id order.
  std::map<std::uint16_t, SheetPair> pairs;
  std::vector<bool> seen(0x10000, false);
  std::size_t damaged = 0;
  for (const DirectoryEntry& entry : file->Directory()) {
    if (seen[entry.id]) continue;
    seen[entry.id] = true;
    std::vector<std::uint8_t> bytes;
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
    const std::uint16_t pairId = wide && entry.id >= kColour256IdOffset
                                     ? static_cast<std::uint16_t>(entry.id - kColour256IdOffset)
                                     : entry.id;
    SheetPair& pair = pairs[pairId];
    pair.id = pairId;
    std::optional<PictureImage>& slot = wide ? pair.colours256 : pair.colours16;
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
  const std::size_t shown = std::min(ordered.size(), kSheetMostPairs);
  std::string summary = outPath + ": " + std::to_string(shown) + " picture ids";
  if (shown < ordered.size()) summary += " (of " + std::to_string(ordered.size()) + ")";
  if (damaged != 0) {
    summary += "; " + std::to_string(damaged) + " damaged members left out (see kvres check)";
  }
  context.Line(summary);
  return kExitDone;
}

int Usage(Context& context) {
  context.console.WriteText(kUsageText);
  return kExitUsage;
}

int Dispatch(Context& context, const std::vector<std::string>& arguments) {
  if (arguments.empty()) return Usage(context);
  const std::string& command = arguments.front();
  const std::size_t count = arguments.size() - 1;
  if (arguments.size() == 1 &&
      (command == "help" || command == "--help" || command == "-h" || command == "/?")) {
    context.console.WriteText(kUsageText);
    return kExitDone;
  }
  if (command == "list" && count == 1) return List(context, arguments[1]);
  if (command == "check" && count == 1) return Check(context, arguments[1]);
  if (command == "extract" && count == 3) {
    return Extract(context, arguments[1], arguments[2], arguments[3]);
  }
  if (command == "sheet" && count == 2) return Sheet(context, arguments[1], arguments[2]);
  if (command == "unregister" && count == 2 && !arguments[2].empty()) {
    return Unregister(context.console, arguments[1], arguments[2]);
  }
  if (command == "list" || command == "check" || command == "extract" || command == "sheet" ||
      command == "unregister") {
    context.Line("kvres: wrong number of arguments for " + command);
  } else {
    context.Line("kvres: unknown command " + Quoted(command));
  }
  return Usage(context);
}

}  // namespace

int RunKvres(const std::vector<std::string>& arguments, Console& console) {
  Context context{console};
  try {
    return Dispatch(context, arguments);
  } catch (const std::bad_alloc&) {
    return context.Fail("out of memory");
  } catch (const std::exception& failure) {
    return context.Fail(failure.what());
  }
}

}  // namespace pictorix::kvres
