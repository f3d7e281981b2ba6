// Hand-made pictures, picture members and resource files for the kvres
// tests, built byte by byte so that the tests do not lean on the code that
// they check.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kvres/commands.h"
#include "picture/picture_types.h"
#include "support/test_support.h"

namespace pictorix::kvres::testing {

using Bytes = std::vector<std::uint8_t>;
using pictorix::testing::PutU16;
using pictorix::testing::PutU32;

// An uncompressed 256-colour picture: "KW", 105, 93, the extension entries
// 192 + i = (i, 63 - i, i / 2), and pixel (x, y) = `pixel(x, y)`.
template <typename PixelFn>
Bytes Picture256(PixelFn pixel) {
  Bytes bytes = {'K', 'W', 105, 0, 93, 0};
  for (int i = 0; i < 64; ++i) {
    bytes.push_back(static_cast<std::uint8_t>(i));
    bytes.push_back(static_cast<std::uint8_t>(63 - i));
    bytes.push_back(static_cast<std::uint8_t>(i / 2));
  }
  for (int y = 0; y < 93; ++y) {
    for (int x = 0; x < 105; ++x) bytes.push_back(static_cast<std::uint8_t>(pixel(x, y)));
  }
  return bytes;
}

// An uncompressed 16-colour picture: "KV", 105, 93, the extension entries
// 10 + i = (10 * i, 5 * i, 63 - i), and pixel (x, y) = `pixel(x, y)` & 15.
template <typename PixelFn>
Bytes Picture16(PixelFn pixel) {
  Bytes bytes = {'K', 'V', 105, 0, 93, 0};
  for (int i = 0; i < 5; ++i) {
    bytes.push_back(static_cast<std::uint8_t>(10 * i));
    bytes.push_back(static_cast<std::uint8_t>(5 * i));
    bytes.push_back(static_cast<std::uint8_t>(63 - i));
  }
  for (int y = 0; y < 93; ++y) {
    std::array<std::uint8_t, kPixels16RowBytes> row{};
    for (int x = 0; x < 105; ++x) PutIndex16(row.data(), x, pixel(x, y) & 15);
    bytes.insert(bytes.end(), row.begin(), row.end());
  }
  return bytes;
}

// The stored member: both size fields, the escape byte, runs of three or
// more (and every escape byte) as triples, the two closing zeros.
inline std::string PackMember(const Bytes& picture, std::uint8_t escape) {
  std::string out;
  PutU32(out, static_cast<std::uint32_t>(picture.size()));
  PutU16(out, static_cast<std::uint16_t>(picture.size()));
  out.push_back(static_cast<char>(escape));
  for (std::size_t at = 0; at < picture.size();) {
    const std::uint8_t value = picture[at];
    std::size_t run = 1;
    while (at + run < picture.size() && picture[at + run] == value && run < 255) ++run;
    if (run >= 3 || value == escape) {
      out.push_back(static_cast<char>(escape));
      out.push_back(static_cast<char>(run));
      out.push_back(static_cast<char>(value));
    } else {
      out.append(run, static_cast<char>(value));
    }
    at += run;
  }
  out.append(2, '\0');
  return out;
}

// Whether one of the lines holds `text`.
inline bool Mentions(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

inline std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += "\n  " + line;
  return out;
}

struct Entry {
  std::uint16_t id;
  std::uint32_t position;
  std::uint32_t length;
};

inline std::string DirectoryBytes(const std::vector<Entry>& entries) {
  std::string out;
  for (const Entry& e : entries) {
    PutU16(out, e.id);
    PutU32(out, e.position);
    PutU32(out, e.length);
  }
  return out;
}

// A complete file as the writer lays it out: header, members one after
// another from offset 8, directory at the end.
inline std::string ResourceFileOf(
    const std::vector<std::pair<std::uint16_t, std::string>>& members) {
  std::string body;
  std::vector<Entry> entries;
  for (const auto& [id, bytes] : members) {
    entries.push_back({id, static_cast<std::uint32_t>(8 + body.size()),
                       static_cast<std::uint32_t>(bytes.size())});
    body += bytes;
  }
  std::string out = "RZ";
  PutU32(out, static_cast<std::uint32_t>(8 + body.size()));
  PutU16(out, static_cast<std::uint16_t>(entries.size()));
  return out + body + DirectoryBytes(entries);
}

// kvres run in this process, its output split into lines.
struct KvresRun {
  int exitCode;
  std::string output;
  std::vector<std::string> lines;
};

inline KvresRun Kvres(const std::vector<std::string>& arguments) {
  pictorix::testing::FakeConsole console;
  const int exitCode = RunKvres(arguments, console);
  KvresRun run{exitCode, console.Output(), {}};
  std::size_t start = 0;
  for (std::size_t end; (end = run.output.find('\n', start)) != std::string::npos;
       start = end + 1) {
    run.lines.push_back(run.output.substr(start, end - start));
  }
  return run;
}

// Ends in a run of fifteen 9s: the member closes with (escape, 15, 9, 0, 0).
inline Bytes StandardPicture256() {
  return Picture256([](int x, int y) { return y == 92 && x >= 90 ? 9 : (x + 2 * y) % 256; });
}
inline Bytes StandardPicture16() {
  return Picture16([](int x, int y) { return (x / 7 + y) % 16; });
}
inline std::string Packed256(std::uint8_t escape = 255) {
  return PackMember(StandardPicture256(), escape);
}
inline std::string Packed16(std::uint8_t escape = 255) {
  return PackMember(StandardPicture16(), escape);
}

// A file as the converter writes it for picture 1001, with an entry of
// other data between and behind the pictures.
inline std::string GoodFile() {
  return ResourceFileOf(
      {{21001, Packed256()}, {1001, Packed16()}, {300, "not a picture"}, {1002, Packed16(3)}});
}

// The fields of a BMP file that the tests look at, read straight from its
// bytes: the 40-byte info header, the colour table and the bottom-up rows.
class BmpView {
 public:
  explicit BmpView(std::string bytes) : bytes_(std::move(bytes)) {}
  bool Signature() const { return bytes_.size() >= 54 && bytes_.compare(0, 2, "BM") == 0; }
  std::uint32_t U32(std::size_t at) const {
    std::uint32_t value = 0;
    for (std::size_t i = 4; i-- > 0;) value = value << 8 | Byte(at + i);
    return value;
  }
  std::uint32_t Width() const { return U32(18); }
  std::uint32_t Height() const { return U32(22); }
  std::uint32_t Bits() const { return U32(28) & 0xFFFF; }
  std::uint32_t ColoursUsed() const { return U32(46); }
  // Colour table entry as red, green, blue.
  std::array<std::uint8_t, 3> TableColour(std::size_t index) const {
    const std::size_t at = 54 + 4 * index;
    return {Byte(at + 2), Byte(at + 1), Byte(at)};
  }
  std::size_t Stride() const { return (Width() * (Bits() / 8) + 3) / 4 * 4; }
  std::size_t PixelAt(std::uint32_t x, std::uint32_t y) const {
    return U32(10) + (Height() - 1 - y) * Stride() + x * (Bits() / 8);
  }
  std::uint8_t Index(std::uint32_t x, std::uint32_t y) const { return Byte(PixelAt(x, y)); }
  std::array<std::uint8_t, 3> Colour(std::uint32_t x, std::uint32_t y) const {
    const std::size_t at = PixelAt(x, y);
    return {Byte(at + 2), Byte(at + 1), Byte(at)};
  }
  std::uint8_t Byte(std::size_t at) const { return static_cast<std::uint8_t>(bytes_.at(at)); }

 private:
  std::string bytes_;
};

}  // namespace pictorix::kvres::testing
