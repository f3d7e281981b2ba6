// Writes the example Korvath folder: the game files that a conversion reads
// (kv.res, hullspec.dat, kv-res.cfg), a control file, and the BMP pictures
// of ships, fighters, race members and backgrounds that it converts. The
// pictures are drawn by example_drawing.cpp from fixed seeds, so a second
// run writes the same bytes.
//
//   make_examples [FOLDER]          (default examples/korvath)
//
// kv.res holds only a directory worth reading: its members are short
// filler texts, since the converter's scan never reads member data. As in
// the game's own file, several entries share the bytes of the placeholder
// member 100; the resource writer always begins a member at the end of the
// file, so those entries are pointed at member 100 after the file is
// written.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "example_drawing.h"
#include "picture/output/bmp_writer.h"
#include "resource/resource_writer.h"
#include "stream/dos_stream.h"

namespace {

using examples::Colour;
using examples::DrawPortrait;
using examples::DrawShip;
using examples::DrawSpace;
using examples::DrawStarbase;
using examples::Image;
using examples::Portrait;
using examples::Random;
using examples::ShipShape;
using pictorix::BmpColour;

// ---------------------------------------------------------------------------
// BMP files

// 8-bit pictures use a colour cube of 6 x 6 x 6 and a grey ramp, with an
// ordered dither; one uses a table of only 16 colours, as old paint
// programs wrote them.
std::vector<BmpColour> CubePalette() {
  std::vector<BmpColour> palette;
  for (int r = 0; r < 6; ++r) {
    for (int g = 0; g < 6; ++g) {
      for (int b = 0; b < 6; ++b) {
        palette.push_back({static_cast<std::uint8_t>(r * 51), static_cast<std::uint8_t>(g * 51),
                           static_cast<std::uint8_t>(b * 51)});
      }
    }
  }
  for (int i = 0; i < 40; ++i) {
    const auto v = static_cast<std::uint8_t>(6 + i * 6);
    palette.push_back({v, v, v});
  }
  return palette;
}

std::vector<std::uint8_t> DitherToCube(const Image& image) {
  static constexpr int kBayer[4][4] = {
      {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  const std::vector<std::uint8_t> rgb = image.Rgb();
  std::vector<std::uint8_t> indices;
  for (int y = 0; y < image.Height(); ++y) {
    for (int x = 0; x < image.Width(); ++x) {
      const double bias = (kBayer[y % 4][x % 4] + 0.5) / 16.0 - 0.5;
      int level[3];
      for (int c = 0; c < 3; ++c) {
        const double v =
            rgb[static_cast<std::size_t>((y * image.Width() + x) * 3 + c)] / 51.0 + bias;
        level[c] = std::clamp(static_cast<int>(std::lround(v)), 0, 5);
      }
      indices.push_back(static_cast<std::uint8_t>(level[0] * 36 + level[1] * 6 + level[2]));
    }
  }
  return indices;
}

const std::vector<BmpColour>& SixteenColours() {
  static const std::vector<BmpColour> palette = {
      {0, 0, 0},     {0, 0, 128},     {0, 128, 0},     {0, 128, 128},  {128, 0, 0}, {128, 0, 128},
      {128, 128, 0}, {192, 192, 192}, {128, 128, 128}, {0, 0, 255},    {0, 255, 0}, {0, 255, 255},
      {255, 0, 0},   {255, 0, 255},   {255, 255, 0},   {255, 255, 255}};
  return palette;
}

std::vector<std::uint8_t> NearestOf16(const Image& image) {
  const std::vector<std::uint8_t> rgb = image.Rgb();
  std::vector<std::uint8_t> indices;
  for (std::size_t at = 0; at < rgb.size(); at += 3) {
    int best = 0;
    int bestDistance = 1 << 30;
    for (int i = 0; i < 16; ++i) {
      const BmpColour& c = SixteenColours()[static_cast<std::size_t>(i)];
      const int dr = rgb[at] - c.red;
      const int dg = rgb[at + 1] - c.green;
      const int db = rgb[at + 2] - c.blue;
      const int distance = dr * dr + dg * dg + db * db;
      if (distance < bestDistance) {
        bestDistance = distance;
        best = i;
      }
    }
    indices.push_back(static_cast<std::uint8_t>(best));
  }
  return indices;
}

enum class Depth { Bits24, Bits8, Bits8With16Colours };

std::string BmpOf(const Image& image, Depth depth) {
  const auto w = static_cast<std::uint32_t>(image.Width());
  const auto h = static_cast<std::uint32_t>(image.Height());
  switch (depth) {
    case Depth::Bits24:
      return pictorix::WriteBmp24(w, h, image.Rgb());
    case Depth::Bits8:
      return pictorix::WriteBmp8(w, h, DitherToCube(image), CubePalette());
    case Depth::Bits8With16Colours:
      return pictorix::WriteBmp8(w, h, NearestOf16(image), SixteenColours());
  }
  return {};
}

// ---------------------------------------------------------------------------
// The folder's files

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

struct PictureFile {
  std::string name;
  int width;
  int height;
  Depth depth;
  std::function<void(Image&, Random&)> draw;
};

ShipShape ShipOfSeed(std::uint64_t seed) {
  Random random(seed * 7919 + 3);
  static const Colour kHulls[] = {
      {175, 180, 195}, {150, 160, 120}, {190, 170, 140}, {120, 140, 170}, {200, 200, 205}};
  static const Colour kTrims[] = {
      {190, 50, 40}, {40, 110, 200}, {220, 170, 40}, {60, 160, 80}, {150, 60, 170}};
  ShipShape s;
  s.nose = random.Between(0.4, 1.4);
  s.thickness = random.Between(0.2, 0.34);
  s.span = random.Between(0.35, 0.9);
  s.sweep = random.Between(0.2, 0.9);
  s.engines = 1 + static_cast<int>(random.Next() % 3);
  s.hull = kHulls[random.Next() % 5];
  s.trim = kTrims[random.Next() % 5];
  return s;
}

PictureFile Ship(const std::string& name, int width, int height, Depth depth, std::uint64_t seed,
                 double boxy = 0) {
  return {name, width, height, depth, [=](Image& image, Random& random) {
            DrawSpace(image, random, {4, 6, 24}, {0, 0, 6}, {30, 15, 50}, 1, width * height / 60);
            ShipShape shape = ShipOfSeed(seed);
            shape.boxy = boxy;
            DrawShip(image, width * 0.52, height * 0.5, width * 0.82, height * 0.8, shape);
          }};
}

PictureFile Fighter(const std::string& name, int width, int height, Depth depth,
                    std::uint64_t seed) {
  return {name, width, height, depth, [=](Image& image, Random& random) {
            DrawSpace(image, random, {10, 4, 4}, {0, 0, 0}, {50, 20, 10}, 1, width * height / 80);
            ShipShape shape = ShipOfSeed(seed + 100);
            shape.thickness = 0.18;
            shape.span = 0.95;
            shape.sweep = 0.8;
            shape.engines = 1;
            DrawShip(image, width * 0.5, height * 0.5, width * 0.7, height * 0.85, shape);
          }};
}

PictureFile Member(const std::string& name, int width, int height, Depth depth, int race) {
  return {
      name, width, height, depth, [=](Image& image, Random& random) {
        static const Colour kSkins[] = {{205, 165, 125}, {120, 180, 110}, {110, 140, 200},
                                        {170, 170, 175}, {210, 120, 90},  {190, 190, 120},
                                        {150, 110, 170}, {230, 210, 190}, {100, 160, 160},
                                        {180, 140, 100}, {200, 90, 130}};
        Portrait p;
        p.skin = kSkins[race - 1];
        p.backdropTop = {random.Between(20, 70), random.Between(20, 70), random.Between(50, 110)};
        p.clothing = {random.Between(40, 120), random.Between(40, 120), random.Between(40, 120)};
        p.headWidth = random.Between(0.17, 0.25);
        p.headHeight = random.Between(0.24, 0.33);
        p.antennae = race % 3 == 1;
        p.crest = race % 4 == 2;
        p.bigEyes = race % 2 == 0;
        DrawPortrait(image, p);
      }};
}

std::vector<PictureFile> Pictures() {
  using D = Depth;
  std::vector<PictureFile> files = {
      // Ship pictures of kv.res members 1001..1042 and of hullspec.dat.
      Ship("vpl1.bmp", 105, 93, D::Bits24, 1),
      Ship("vpl2.bmp", 105, 93, D::Bits8, 2),
      Ship("vpl3.bmp", 160, 120, D::Bits8, 3),             // larger: the centre is used
      Ship("vpl5.bmp", 64, 48, D::Bits8With16Colours, 5),  // smaller: top left corner
      Ship("vpl7.bmp", 105, 93, D::Bits8, 7, 1),           // a freighter, only in hullspec.dat
      Ship("vpl15.bmp", 140, 110, D::Bits8, 15),
      Ship("vpl20.bmp", 105, 93, D::Bits24, 20),
      Ship("vpl42.bmp", 80, 60, D::Bits24, 42),
      // The control file gives member 1002 this picture instead of vpl2.bmp.
      Ship("refit2.bmp", 105, 93, D::Bits8, 202, 0.4),
      // Fighters of the races 1..11; races 3 and 4 share picture 82.
      Fighter("vpl34.bmp", 72, 64, D::Bits8, 34),
      Fighter("vpl81.bmp", 72, 64, D::Bits8, 81),
      Fighter("vpl82.bmp", 105, 93, D::Bits24, 82),
      Fighter("vpl80.bmp", 72, 64, D::Bits8, 80),
      Fighter("vpl92.bmp", 72, 64, D::Bits8, 92),
      Fighter("vpl96.bmp", 72, 64, D::Bits8, 96),
      Fighter("vpl111.bmp", 72, 64, D::Bits8, 111),
      Fighter("vpl125.bmp", 72, 64, D::Bits8, 125),
      Fighter("vpl130.bmp", 72, 64, D::Bits8, 130),
      Fighter("vpl145.bmp", 72, 64, D::Bits8, 145),
  };
  // Race members ("people") of the races 1..11.
  const int memberPictures[] = {22, 44, 53, 70, 75, 91, 95, 116, 127, 139, 150};
  for (int race = 1; race <= 11; ++race) {
    const std::string name = "vpl" + std::to_string(memberPictures[race - 1]) + ".bmp";
    if (race == 11) {
      files.push_back(Member(name, 96, 80, Depth::Bits24, race));
    } else {
      files.push_back(Member(name, 105, 93, Depth::Bits8, race));
    }
  }
  // Backgrounds named by the control file.
  files.push_back({"starbase.bmp", 105, 93, Depth::Bits24,
                   [](Image& image, Random& random) { DrawStarbase(image, random); }});
  files.push_back({"nebula.bmp", 128, 96, Depth::Bits8, [](Image& image, Random& random) {
                     DrawSpace(image, random, {10, 0, 30}, {0, 10, 20}, {120, 40, 90}, 5, 150);
                   }});
  return files;
}

// kv.res: the directory the missing-picture scan walks. Entries marked
// `shared` get the bytes of member 100, the game's placeholder picture.
struct KvMember {
  std::uint16_t id;
  bool shared;
};

const KvMember kKvMembers[] = {
    {100, false},
    // Ships: picture number = id - 1000; 1003 and 1020 show the placeholder.
    {1001, false},
    {1002, false},
    {1003, true},
    {1005, false},
    {1015, false},
    {1020, true},
    {1042, false},
    // 1200 lies in the ship range but is no ship picture; 2000 is outside it.
    {1200, false},
    {2000, false},
    {303, false},
    // Fighters of the races 1..11; 4005 and 4009 show the placeholder.
    {4001, false},
    {4002, false},
    {4003, false},
    {4004, false},
    {4005, true},
    {4006, false},
    {4007, false},
    {4008, false},
    {4009, true},
    {4010, false},
    {4011, false},
    // Race members of the races 1..11; 203 and 207 show the placeholder.
    {201, false},
    {202, false},
    {203, true},
    {204, false},
    {205, false},
    {206, false},
    {207, true},
    {208, false},
    {209, false},
    {210, false},
    {211, false},
};

void WriteKvRes(const std::filesystem::path& path) {
  const std::string name = path.string();
  auto writer = pictorix::ResourceWriter::Create(
      std::make_unique<pictorix::DosStream>(name, pictorix::kCreateOrTruncate));
  if (!writer) throw std::runtime_error("cannot create " + name);
  for (const KvMember& member : kKvMembers) {
    writer->OpenMember(member.id);
    if (member.shared) continue;
    const std::string filler = member.id == 100 ? std::string("example placeholder picture")
                                                : "example member " + std::to_string(member.id);
    writer->WriteExact(filler.data(), static_cast<std::uint16_t>(filler.size()));
  }
  if (!writer->Done()) throw std::runtime_error("cannot write " + name);

  // Point the shared entries at member 100's bytes.
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const auto u32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 4; i-- > 0;) v = v << 8 | static_cast<std::uint8_t>(bytes.at(at + i));
    return v;
  };
  const std::size_t directory = u32(2);
  const std::size_t placeholder = directory;  // member 100 is the first entry
  for (std::size_t i = 0; i < std::size(kKvMembers); ++i) {
    if (!kKvMembers[i].shared) continue;
    bytes.replace(directory + i * 10 + 2, 8, bytes.substr(placeholder + 2, 8));
  }
  file.seekp(0);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + name);
}

// hullspec.dat: 60-byte records of a 30-byte name, the 16-bit picture
// number and 28 bytes of hull data that the converter does not read.
void WriteHullSpec(const std::filesystem::path& path) {
  struct Hull {
    const char* name;
    std::int16_t picture;
  };
  const Hull hulls[] = {{"Scout", 1},     {"Corvette", 2}, {"Frigate", 5},     {"Heavy Frigate", 5},
                        {"Freighter", 7}, {"Cruiser", 15}, {"Prototype", 300}, {"Dreadnought", 42}};
  std::string bytes;
  Random random(60);
  for (const Hull& hull : hulls) {
    std::string record(hull.name);
    record.resize(30, ' ');
    const auto picture = static_cast<std::uint16_t>(hull.picture);
    record.push_back(static_cast<char>(picture & 0xFF));
    record.push_back(static_cast<char>(picture >> 8));
    for (int i = 0; i < 28; ++i) record.push_back(static_cast<char>(random.Next() & 0xFF));
    bytes += record;
  }
  WriteFile(path, bytes);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::filesystem::path folder = argc > 1 ? argv[1] : "examples/korvath";
    std::filesystem::create_directories(folder / "bmp");
    WriteHullSpec(folder / "hullspec.dat");
    WriteFile(folder / "pictorix.ctl",
              "; Pictorix control file of the example Korvath folder.\r\n"
              "; Each line: picture id = BMP file in the source folder.\r\n"
              "\r\n"
              "1002 = refit2.bmp\r\n"
              "4600 = starbase.bmp\r\n"
              "303 = nebula.bmp\r\n");
    WriteFile(folder / "kv-res.cfg",
              "; Korvath Resource Configuration File\r\n"
              "voices.res        ; speech of the race members\r\n");
    std::uint64_t seed = 1;
    for (const PictureFile& picture : Pictures()) {
      Image image(picture.width, picture.height);
      Random random(seed++);
      picture.draw(image, random);
      WriteFile(folder / "bmp" / picture.name, BmpOf(image, picture.depth));
    }
    WriteKvRes(folder / "kv.res");
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "make_examples: %s\n", failure.what());
    return 1;
  }
  return 0;
}
