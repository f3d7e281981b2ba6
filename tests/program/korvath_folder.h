// A player's Korvath folder for the tests that run the real program (on a
// failing system, after a player's slip, beside other runs): kv.res
// listing a few ships, the player's own kv-res.cfg, an earlier run's
// output, and a folder of BMP files; the run they mostly make and the
// lines it ends with. Snapshot tells afterwards exactly what the run
// changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "picture/output/bmp_writer.h"
#include "resource/resource_reader.h"
#include "support/memory_stream.h"
#include "support/test_support.h"
#include "todo/todo_fixtures.h"

namespace pictorix::testing {

// Every file, link and folder of a game folder by relative name, as
// Snapshot takes it.
using Entries = std::map<std::string, std::string>;

// The run most tests make: ships only, into bmps.res of the game folder.
inline const std::vector<std::string> kShipRun = {".", "bmp", "S", "bmps.res"};

// The player's kv-res.cfg: lines that must survive every run.
inline const std::string kPlayerConfig =
    "; Korvath Resource Configuration File\r\nkvmods.res        ; the player's own\r\n";

// The line a run adds to kv-res.cfg for its output file `name`.
inline std::string RegisteredLine(const std::string& name) {
  return name + "        ; Pictures converted with PICTORIX.EXE\r\n";
}
inline const std::string kRegisteredLine = RegisteredLine("bmps.res");

// The last line of a run whose bmps.res is in place but whose registration
// failed.
inline const std::string kNotRegistered =
    "PICTORIX: `.\\bmps.res' was written but is not registered: add its name to kv-res.cfg, or "
    "mend kv-res.cfg and run again.\n";

// A 24-bit BMP of width x height pixels of one colour.
inline std::string FlatBmp24(std::uint32_t width, std::uint32_t height, std::uint8_t red,
                             std::uint8_t green, std::uint8_t blue) {
  std::vector<std::uint8_t> rgb;
  for (std::uint32_t i = 0; i < width * height; ++i) rgb.insert(rgb.end(), {red, green, blue});
  return WriteBmp24(width, height, rgb);
}

// A 24-bit BMP of width x height pixels in gradients of every channel, so
// that its conversion has many colours to choose from.
inline std::string GradientBmp24(std::uint32_t width, std::uint32_t height) {
  std::string bmp = FlatBmp24(width, height, 0, 0, 0);
  const std::uint32_t stride = (3 * width + 3) / 4 * 4;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::size_t at = 54 + y * stride + 3 * x;
      bmp[at] = static_cast<char>(x * 255 / width);
      bmp[at + 1] = static_cast<char>(y * 255 / height);
      bmp[at + 2] = static_cast<char>((x * y) & 0xFF);
    }
  }
  return bmp;
}

// kv.res with ships 1001 to 1000 + count (pictures vpl1.bmp ...).
inline std::string KvResWithShips(int count) {
  std::vector<DirectoryEntry> directory;
  for (int i = 1; i <= count; ++i) {
    directory.push_back(DirectoryEntry{static_cast<std::uint16_t>(1000 + i), 8, 0});
  }
  return ResourceFileWith(directory);
}

// The player's folder of three ships: kv.res listing 1001 to 1003, the
// player's kv-res.cfg, and the three ship pictures in bmp/.
inline void FillWithThreeShips(const ScratchDir& korvath) {
  korvath.Write("kv.res", KvResWithShips(3));
  korvath.Write("kv-res.cfg", kPlayerConfig);
  for (const char* name : {"bmp/vpl1.bmp", "bmp/vpl2.bmp", "bmp/vpl3.bmp"}) {
    korvath.Write(name, FlatBmp24(20, 10, 200, 100, 50));
  }
}

// The output file of a real earlier run: ships 1001 and 1002 from two
// small pictures, as a player's folder holds it before the next run. Made
// once per test process by the program itself.
inline const std::string& EarlierRunOutput() {
  static const std::string bytes = [] {
    const ScratchDir korvath;
    korvath.Write("kv.res", KvResWithShips(2));
    korvath.Write("bmp/vpl1.bmp", FlatBmp24(20, 10, 10, 200, 30));
    korvath.Write("bmp/vpl2.bmp", FlatBmp24(10, 20, 30, 10, 200));
    RunProgram(PICTORIX_BINARY, {".", "bmp", "S", "bmps.res"}, korvath.path());
    return korvath.Read("bmps.res");
  }();
  return bytes;
}

// An earlier run's complete, registered output file, which the player
// wants to keep and every failed run must leave as it was.
inline void AddEarlierOutput(const ScratchDir& korvath) {
  korvath.Write("bmps.res", EarlierRunOutput());
  korvath.Write("kv-res.cfg", kPlayerConfig + kRegisteredLine);
}

// Every file, link and folder below `root`, by relative name: a file's
// bytes (for a file of more than a megabyte its size and a hash of its
// bytes, to keep the snapshot small), a link's target, "<dir>".
inline Entries Snapshot(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  Entries entries;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string name = fs::relative(it->path(), root).string();
    if (it->is_symlink()) {
      entries[name] = "-> " + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      entries[name] = "<dir>";
    } else {
      std::string bytes = ReadFileBytes(it->path());
      if (bytes.size() > (1u << 20)) {
        bytes = std::to_string(bytes.size()) + " bytes, hash " +
                std::to_string(std::hash<std::string>{}(bytes));
      }
      entries[name] = std::move(bytes);
    }
  }
  return entries;
}

// The ids of a resource file's directory, in file order.
inline std::vector<int> MemberIds(const std::string& file) {
  std::vector<int> ids;
  const auto reader = ResourceReader::Create(std::make_unique<MemoryStream>(file));
  for (const DirectoryEntry& entry : reader->Directory()) ids.push_back(entry.id);
  return ids;
}

// Whether the program's output holds a byte that talks to the terminal: one
// below 0x20 other than the line ends and the progress display's CR and
// backspace, or DEL. Names from files must never bring one to the screen.
inline bool HoldsTerminalControls(const std::string& output) {
  for (const char c : output) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\n' && c != '\r' && c != '\b') || byte == 0x7F) return true;
  }
  return false;
}

// How often `piece` stands in `text`, overlaps counted.
inline std::size_t Occurrences(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

inline bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace pictorix::testing
