// Writes a Korvath folder for measuring whole runs: an empty kv.res, a
// kv-res.cfg, COUNT generated 105 x 93 24-bit pictures in bmp/ and a
// control file pictorix.ctl that lists them (ids 1 up).
//
//   make_run_folder FOLDER COUNT [KIND]
//
// KIND is photo_like (the default), noise, near_base, flat or mixed (the
// four in turn). Each picture is drawn from its own seed, so a second run
// writes the same bytes.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/bmp_builder.h"
#include "support/generated_pictures.h"

namespace {

using namespace pictorix;

PixelFrame6 Draw(std::string_view kind, int number) {
  const auto seed = static_cast<std::uint64_t>(number) + 1;
  if (kind == "mixed") {
    static constexpr std::string_view kKinds[] = {"photo_like", "noise", "near_base", "flat"};
    return Draw(kKinds[number % 4], number / 4);
  }
  if (kind == "noise") return testing::NoisePicture(seed);
  if (kind == "near_base") return testing::NearBasePicture(seed);
  if (kind == "flat") {
    return testing::FlatPicture(Rgb{static_cast<std::uint8_t>(number * 7 % 64),
                                    static_cast<std::uint8_t>(number * 13 % 64),
                                    static_cast<std::uint8_t>(number * 29 % 64)});
  }
  return testing::PhotoLikePicture(seed);
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "make_run_folder: cannot write %s\n", path.string().c_str());
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: make_run_folder FOLDER COUNT [KIND]\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const int count = std::atoi(argv[2]);
  const std::string_view kind = argc == 4 ? argv[3] : "photo_like";
  if (count < 0 || count > 32767) {
    std::fprintf(stderr, "make_run_folder: COUNT must be 0 to 32767\n");
    return 2;
  }
  std::filesystem::create_directories(folder / "bmp");
  // "RZ", directory at 8, no entries: the scan finds nothing to add.
  WriteFile(folder / "kv.res", std::string("RZ\x08\0\0\0\0\0", 8));
  WriteFile(folder / "kv-res.cfg", "; Korvath Resource Configuration File\r\n");
  std::string control;
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "p%05d.bmp", i);
    WriteFile(folder / "bmp" / name, testing::BmpOfFrame(Draw(kind, i)));
    control += std::to_string(i + 1) + "=" + name + "\r\n";
  }
  WriteFile(folder / "pictorix.ctl", control);
  return 0;
}
