#include "kvres/command_support.h"

#include <algorithm>
#include <vector>

#include "platform/files.h"
#include "resource/game_files.h"
#include "stream/dos_stream.h"
#include "stream/error_reason.h"
#include "util/text.h"

namespace pictorix::kvres {
namespace {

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

}  // namespace

int Context::Fail(const std::string& text) {
  Line("kvres: " + text);
  return kExitProblem;
}

std::string Quoted(const std::string& name) { return "`" + name + "'"; }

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

bool WantsPng(const std::string& path) {
  return path.size() >= 4 && UpperCase(path.substr(path.size() - 4)) == ".PNG";
}

namespace {

// Writes the bytes over whatever the name holds: only for names that take
// no file beside them, a device or a pipe to another program.
bool WriteInPlace(Context& context, const std::string& path, const std::string& bytes) {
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

// The folder part of a DOS path, up to its last separator: "" for a bare
// name.
std::string FolderOf(const std::string& path) {
  const std::size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

}  // namespace

bool MayWriteOver(Context& context, const std::string& outPath, const std::string& sourcePath) {
  const std::string folder = FolderOf(outPath);
  for (const char* gameFile : {kGameResourceName, kResourceConfigName}) {
    if (platform::NameSameFile(outPath, folder + gameFile)) {
      context.Fail(Quoted(outPath) + " would replace Korvath's " + gameFile + " -- not written");
      return false;
    }
  }
  if (platform::NameSameFile(outPath, sourcePath)) {
    context.Fail(Quoted(outPath) + " would replace the file it is made from -- not written");
    return false;
  }
  return true;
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
  // The picture takes the place of an earlier file of that name only once
  // it is whole, so a disk that fills up halfway never costs the player
  // that file (it may be the picture they drew).
  int whyNot = 0;
  switch (platform::ReplaceFileContent(path, bytes, &whyNot)) {
    case platform::ReplaceResult::Ok:
      return true;
    case platform::ReplaceResult::WriteFailed:
      context.Fail("cannot write " + Quoted(path));
      return false;
    case platform::ReplaceResult::CannotCreate:
      break;
  }
  // Only what has no file beside it is written in place; a file the
  // player has under that name is never cut short to make the new one.
  if (platform::NamesDeviceOrPipe(path)) return WriteInPlace(context, path, bytes);
  context.Fail("cannot create " + Quoted(path) + " (" + DosErrorReason(whyNot) + ")");
  return false;
}

}  // namespace pictorix::kvres
