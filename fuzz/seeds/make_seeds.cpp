// Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/:
// resource files made by the project's own resource writer, and small
// hand-made hull, control and configuration files. Run it from the
// repository's top folder after a change of the formats; the seeds are kept
// in the repository.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/options.h"
#include "app/writer_sink.h"
#include "picture/converter.h"
#include "picture/output/bmp_writer.h"
#include "resource/resource_writer.h"
#include "stream/dos_stream.h"
#include "support/bmp_builder.h"

namespace {

namespace fs = std::filesystem;
using pictorix::OptionFlags;

const fs::path kCorpus = "fuzz/corpus";

void Seed(std::string_view target, std::string_view name, std::string_view bytes) {
  const fs::path folder = kCorpus / target;
  fs::create_directories(folder);
  std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void PutU16(std::string& out, std::uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

void PutU32(std::string& out, std::uint32_t value) {
  PutU16(out, static_cast<std::uint16_t>(value & 0xFFFF));
  PutU16(out, static_cast<std::uint16_t>(value >> 16));
}

struct Member {
  std::uint16_t id;
  std::uint16_t size;
};

// A resource file made by the writer over a real file: the members in
// order, each filled with its id's low byte.
std::string WrittenResourceFile(const std::vector<Member>& members) {
  const fs::path path = fs::temp_directory_path() / "pictorix-seed.res";
  {
    auto writer = pictorix::ResourceWriter::Create(
        std::make_unique<pictorix::DosStream>(path.string(), pictorix::kCreateOrTruncate));
    for (const Member& member : members) {
      writer->OpenMember(member.id);
      const std::string data(member.size, static_cast<char>(member.id & 0xFF));
      writer->WriteExact(data.data(), member.size);
    }
    writer->Done();
  }
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove(path);
  return bytes;
}

// kv.res as the game has it: member 100 is the placeholder picture, and
// pictures the game lacks share its data.
std::string PlaceholderDirectory() {
  std::string bytes = "RZ";
  const std::vector<std::pair<std::uint16_t, std::uint32_t>> entries = {
      {1015, 5000}, {100, 5000},  {1016, 5000}, {1017, 6000}, {201, 5000},
      {4003, 5000}, {4004, 7000}, {1200, 5000}, {100, 8000},  {211, 8000}};
  PutU32(bytes, 8);
  PutU16(bytes, static_cast<std::uint16_t>(entries.size()));
  for (const auto& [id, position] : entries) {
    PutU16(bytes, id);
    PutU32(bytes, position);
    PutU32(bytes, 40);
  }
  return bytes;
}

void ResourceDirectorySeeds() {
  const auto withOptions = [](OptionFlags options, const std::string& file) {
    return std::string(1, static_cast<char>(options)) + file;
  };
  using pictorix::kOptionAll;
  using pictorix::kOptionShips;
  Seed("resource_directory", "empty-file", withOptions(kOptionShips, WrittenResourceFile({})));
  Seed("resource_directory", "two-members",
       withOptions(kOptionAll, WrittenResourceFile({{201, 500}, {1, 300}})));
  Seed("resource_directory", "ships-fighters-races",
       withOptions(kOptionAll, WrittenResourceFile({{1001, 20},
                                                    {1015, 20},
                                                    {1200, 20},
                                                    {2000, 20},
                                                    {4001, 20},
                                                    {4011, 20},
                                                    {205, 20},
                                                    {212, 20},
                                                    {1001, 5}})));
  Seed("resource_directory", "placeholders",
       withOptions(pictorix::kOptionPlaceholders, PlaceholderDirectory()));
  // By hand: a header claiming every entry the count can hold, over
  // nothing, and a header cut short.
  std::string claims = "RZ";
  PutU32(claims, 8);
  PutU16(claims, 0xFFFF);
  Seed("resource_directory", "claims-65535-entries", withOptions(kOptionAll, claims));
  Seed("resource_directory", "short-header", withOptions(kOptionShips, "RZ\x08\x00"));
  std::string unfinished = WrittenResourceFile({{1002, 30}});
  unfinished[0] = 'r';
  unfinished[1] = 'z';
  Seed("resource_directory", "unfinished", withOptions(kOptionShips, unfinished));
}

std::string HullRecord(std::string name, std::int16_t picture, char pad) {
  name.resize(30, pad);
  PutU16(name, static_cast<std::uint16_t>(picture));
  return name + std::string(28, '\x11');
}

void HullSpecSeeds() {
  Seed("hull_spec", "empty", "");
  Seed("hull_spec", "three-hulls",
       HullRecord("Outrider", 5, ' ') + HullRecord("Lizard cruiser", 255, '\0') +
           HullRecord("Bad hull", 256, ' '));
  Seed("hull_spec", "negative-and-shared",
       HullRecord("  leading blanks", -1, '\t') + HullRecord("A", 0, ' ') +
           HullRecord("B", 0, ' ') + HullRecord("Tail", 7, ' ').substr(0, 50));
  // Control characters inside a name reach the screen as `?'.
  Seed("hull_spec", "control-characters-in-names",
       HullRecord("Sh\tip\x1B[2J", -2, ' ') + HullRecord("Del\x7F\xE9t\x01", 300, '\0'));
}

void ControlFileSeeds() {
  Seed("control_file", "examples",
       "; comment\r\n# another\r\n\r\n1000 = ship.bmp\r\n1000=a=b.bmp\r\n$3E8=hex.bmp\r\n"
       "+4600=station.bmp\r\n4599=warned.bmp\r\n32767=last.bmp\r\n");
  Seed("control_file", "ill-formed",
       "=a.bmp\r\nabc=a.bmp\r\n0=a.bmp\r\n-5=a.bmp\r\n32768=a.bmp\r\n12x=a.bmp\r\nno equals\r\n"
       "x;1=a.bmp\r\n");
  Seed("control_file", "line-ends",
       "1001=unix.bmp\n1002=mac.bmp\r1003=dos.bmp\r\n\t 1004\t=\t tabs.bmp \x00\r\n"
       "1005=before-ctrl-z.bmp\x1A"
       "1006=after.bmp\r\n");
  Seed("control_file", "long-line", "1007=" + std::string(300, 'x') + ".bmp\r\n");
}

void ResourceConfigSeeds() {
  // First byte: the name's length (modulo 13), odd when there is no file.
  const auto config = [](std::string_view name, bool exists, std::string_view file) {
    const auto lengthByte = static_cast<char>(name.size() + (exists ? 0 : 13));
    return std::string(1, lengthByte) + std::string(name) + std::string(file);
  };
  Seed("resource_config", "no-file", config("bmps.res", false, ""));
  Seed("resource_config", "listed",
       config("bmps.res", true, "; Korvath Resource Configuration File\r\n  BMPS.RES ; mine\r\n"));
  Seed("resource_config", "not-listed",
       config("bmps.res", true, "; Korvath\r\n; bmps.res\r\nother.res\r\n\r\n"));
  std::string full;
  for (int i = 1; i <= 201; ++i) full += "line" + std::to_string(i) + ".res\r\n";
  Seed("resource_config", "many-lines", config("pics.res", true, full));
  Seed("resource_config", "prefix",
       config("bmps.res", true,
              "bmps.resource\n\x1A"
              "bmps.res\r\n"));
  // Lines longer than the 255 characters the client reads, and text after
  // the Ctrl-Z: a rewrite gives back all of them.
  Seed("resource_config", "long-lines-and-after-ctrl-z",
       config("bmps.res", true,
              std::string(300, ' ') + "bmps.res\r\n" + std::string(400, 'x') + "\n\x1A" +
                  "notes\r\n\x1A"));
  // A resource file in the place of the list, finished or being made: left
  // as it was, the registration failed.
  Seed("resource_config", "resource-file",
       config("bmps.res", true, std::string("RZ\x08\0\0\0\0\0", 8)));
  Seed("resource_config", "unfinished-resource-file",
       config("bmps.res", true, std::string("rz\0\0\0\0\0\0bmps.res\r\n", 18)));
}

// A picture of gradients, w x h, red from x, green from y, blue from both.
std::vector<std::uint8_t> GradientRgb(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> rgb;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      rgb.push_back(static_cast<std::uint8_t>(x * 255 / width));
      rgb.push_back(static_cast<std::uint8_t>(y * 255 / height));
      rgb.push_back(static_cast<std::uint8_t>((x + y) * 8));
    }
  }
  return rgb;
}

std::string Bmp8(std::uint32_t width, std::uint32_t height, unsigned colours) {
  std::vector<pictorix::BmpColour> palette;
  for (unsigned i = 0; i < colours; ++i) {
    palette.push_back({static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(i * 11),
                       static_cast<std::uint8_t>(255 - i * 5)});
  }
  std::vector<std::uint8_t> indices;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      indices.push_back(static_cast<std::uint8_t>((x / 4 + y / 3) % colours));
    }
  }
  return pictorix::WriteBmp8(width, height, indices, palette);
}

void SetU16(std::string& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

void SetU32(std::string& bytes, std::size_t at, std::uint32_t value) {
  SetU16(bytes, at, static_cast<std::uint16_t>(value & 0xFFFF));
  SetU16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

// The harness converts inputs of odd length with option V; these seeds
// are padded to even length so that both forms are made.
std::string EvenLength(std::string bytes) {
  if (bytes.size() % 2 == 1) bytes.push_back('\0');
  return bytes;
}

void BmpSeeds() {
  const std::string frame = pictorix::WriteBmp24(105, 93, GradientRgb(105, 93));
  Seed("bmp_convert", "frame-24", EvenLength(frame));
  Seed("bmp_convert", "small-8", EvenLength(Bmp8(50, 40, 16)));
  // Cut to its centre: start column 47, start row 28.
  Seed("bmp_convert", "large-8", EvenLength(Bmp8(200, 150, 200)));
  Seed("bmp_convert", "width-5-24", EvenLength(pictorix::WriteBmp24(5, 3, GradientRgb(5, 3))));
  std::string topDown = pictorix::WriteBmp24(20, 10, GradientRgb(20, 10));
  SetU32(topDown, 22, static_cast<std::uint32_t>(-10));
  Seed("bmp_convert", "top-down-24", EvenLength(topDown));
  Seed("bmp_convert", "ends-early-24", EvenLength(frame.substr(0, frame.size() / 2)));
  // By hand: a depth of 4 bits, run-length compression (the 8-bit table
  // read as RLE8 data), a header cut short; and a frame with option V
  // (odd length).
  std::string fourBits = Bmp8(8, 8, 16);
  SetU16(fourBits, 28, 4);
  Seed("bmp_convert", "four-bits", EvenLength(fourBits));
  std::string compressed = Bmp8(8, 8, 16);
  SetU32(compressed, 30, 1);
  Seed("bmp_convert", "compressed", EvenLength(compressed));
  Seed("bmp_convert", "short-header", frame.substr(0, 40));
  std::string withoutSixteen = frame;
  if (withoutSixteen.size() % 2 == 0) withoutSixteen.push_back('\0');
  Seed("bmp_convert", "frame-24-option-v", withoutSixteen);
  // The other kinds as real tools write them.
  for (const char* name : {"colours16-rle8.bmp", "colours2-1-os2.bmp", "levels-565.bmp",
                           "alpha-32-v5.bmp", "many-rgb8.png", "binary-palette4-trns.png"}) {
    std::ifstream in(fs::path("tests/picture/fixtures") / name, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Seed("bmp_convert", name, EvenLength(bytes));
  }
}

// A BMP of the given info header, masks and pixels (no colour table).
std::string MaskedBmp(std::uint32_t infoHeaderSize, std::uint16_t bits, std::uint32_t compression,
                      const std::vector<std::uint32_t>& masks, std::int32_t width,
                      std::int32_t height, const std::string& pixels) {
  pictorix::testing::BmpParts parts;
  parts.infoHeaderSize = infoHeaderSize;
  parts.width = width;
  parts.height = height;
  parts.bits = bits;
  parts.compression = compression;
  parts.masks = masks;
  parts.pixels = pixels;
  return pictorix::testing::MakeBmp(parts);
}

// The picture decoder's seeds: every variant as the real tools wrote them
// for the tests (the small files of tests/picture/fixtures), and by hand
// the kinds no tool here writes.
void PictureInputSeeds() {
  for (const auto& entry : fs::directory_iterator("tests/picture/fixtures")) {
    if (!entry.is_regular_file() || entry.file_size() > 16384) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Seed("picture_input", entry.path().filename().string(), bytes);
  }
  // RLE4: runs, an absolute run, a delta, the end marks; 16 table entries.
  std::string rle4 = Bmp8(7, 3, 16);
  SetU16(rle4, 28, 4);
  SetU32(rle4, 30, 2);
  rle4.resize(54 + 64);
  SetU32(rle4, 10, static_cast<std::uint32_t>(rle4.size()));
  rle4 += std::string("\x05\x12\x00\x03\x34\x50\x00\x00\x00\x02\x01\x01\x03\xAB\x00\x01", 16);
  Seed("picture_input", "rle4", rle4);
  std::string pixels;
  for (int k = 0; k < 12; ++k) PutU32(pixels, 0x80402010u * static_cast<std::uint32_t>(k));
  Seed("picture_input", "alpha-bit-fields-40",
       MaskedBmp(40, 32, 6, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 4, 3, pixels));
  Seed("picture_input", "bit-fields-565-top-down",
       MaskedBmp(40, 16, 3, {0xF800, 0x07E0, 0x001F}, 6, -4, pixels));
  Seed("picture_input", "argb1555-v5",
       MaskedBmp(124, 16, 3, {0x7C00, 0x03E0, 0x001F, 0x8000}, 6, 4, pixels));
  Seed("picture_input", "rgb101010",
       MaskedBmp(40, 32, 3, {0x3FF00000, 0xFFC00, 0x3FF}, 3, 4, pixels));
}

// A resource file as the program writes it: the pictures of these BMPs.
std::string ConvertedFile(const std::vector<std::pair<std::int16_t, std::string>>& pictures,
                          pictorix::PictureForms forms) {
  const fs::path path = fs::temp_directory_path() / "pictorix-seed.res";
  {
    auto writer = pictorix::ResourceWriter::Create(
        std::make_unique<pictorix::DosStream>(path.string(), pictorix::kCreateOrTruncate));
    pictorix::PictureConverter converter;
    pictorix::WriterSink sink(*writer);
    for (const auto& [id, bmp] : pictures) {
      const fs::path input = fs::temp_directory_path() / "pictorix-seed.bmp";
      std::ofstream(input, std::ios::binary) << bmp;
      pictorix::DosStream stream(input.string(), pictorix::kOpenReadOnly);
      converter.ConvertPicture(stream, id, "seed.bmp", sink, forms);
      fs::remove(input);
    }
    writer->Done();
  }
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove(path);
  return bytes;
}

void KvresSeeds() {
  const std::string two = ConvertedFile(
      {{1001, Bmp8(50, 40, 16)}, {1002, pictorix::WriteBmp24(30, 30, GradientRgb(30, 30))}},
      pictorix::PictureForms::Both);
  Seed("kvres", "two-pictures", two);
  Seed("kvres", "option-v",
       ConvertedFile({{4600, Bmp8(20, 20, 4)}}, pictorix::PictureForms::Only256Colours));
  // By hand, damage: an unfinished file, a member cut short inside the
  // file, a directory that runs past the end, and other data.
  std::string unfinished = two;
  unfinished[0] = 'r';
  unfinished[1] = 'z';
  Seed("kvres", "unfinished", unfinished);
  std::string cut = two;
  cut[8 + 20] = static_cast<char>(0xFF);  // inside the first member's runs
  Seed("kvres", "damaged-runs", cut);
  Seed("kvres", "directory-outside", two.substr(0, two.size() - 5));
  Seed("kvres", "other-data", WrittenResourceFile({{100, 40}, {1001, 12}}));
}

}  // namespace

std::string FixtureBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The JPEG and GIF readers' seeds: the fixtures real tools wrote, and by
// hand the kinds of JPEG none of them writes (each refused from its
// header); the EXIF parser's: the blocks of the fixtures and blocks of
// both byte orders.
void PhotoSeeds() {
  for (const auto& entry : fs::directory_iterator("tests/picture/fixtures")) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".jpg")) {
      const std::string bytes = FixtureBytes(entry.path());
      Seed("jpeg_input", name, bytes);
      if (const std::size_t at = bytes.find("Exif"); at != std::string::npos && at >= 4) {
        const std::size_t length = static_cast<unsigned char>(bytes[at - 2]) << 8 |
                                   static_cast<unsigned char>(bytes[at - 1]);
        Seed("exif_orientation", name, bytes.substr(at, length - 2));
      }
    } else if (name.ends_with(".gif")) {
      Seed("gif_input", name, FixtureBytes(entry.path()));
    }
  }
  const auto frame = [](char marker, char precision, char components) {
    std::string segment = std::string("\xFF", 1) + marker + std::string("\x00", 1);
    segment += static_cast<char>(8 + 3 * components);
    segment += precision + std::string("\x00\x08\x00\x08", 4) + components;
    for (char c = 1; c <= components; ++c) segment += std::string{c, 0x11, 0};
    return std::string("\xFF\xD8", 2) + segment + std::string("\xFF\xDA\x00\x02", 4);
  };
  Seed("jpeg_input", "lossless", frame('\xC3', 16, 1));
  Seed("jpeg_input", "twelve-bit", frame('\xC1', 12, 3));
  Seed("jpeg_input", "hierarchical", frame('\xC5', 8, 3));
  Seed("jpeg_input", "cmyk-without-adobe", frame('\xC0', 8, 4));
  const std::string intel("Exif\0\0II\x2A\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x08\0\0\0", 26);
  const std::string motorola("Exif\0\0MM\0\x2A\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x03\0\0",
                             26);
  Seed("exif_orientation", "intel", intel);
  Seed("exif_orientation", "motorola", motorola);
}

int main() {
  ResourceDirectorySeeds();
  HullSpecSeeds();
  ControlFileSeeds();
  ResourceConfigSeeds();
  BmpSeeds();
  PictureInputSeeds();
  PhotoSeeds();
  KvresSeeds();
  return 0;
}
