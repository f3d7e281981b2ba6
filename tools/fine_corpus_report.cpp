// Measures the fine conversion against the classic one on a corpus of
// 105 x 93 pictures, and the pictures of other quantisers beside them.
//
//   fine_corpus_report [--once] FOLDER
//
// With --once every conversion runs once, for an instruction count
// (tools/fine-benchmark.sh runs it so under callgrind).
// FOLDER holds NAME.ppm (binary PPM, 8 bits per channel, 105 x 93) for each
// picture and, optionally, the results of other tools as NAME.TOOL256.ppm
// and NAME.TOOL16.ppm. Per picture and form it prints the error (see
// picture/fine/fine_measure.h) of the classic and the fine result and their
// ratio; then per form the mean ratio, the worst picture, the same ratios
// of the other tools, and the time per picture (both forms, one thread).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "picture/classic/classic_dither.h"
#include "picture/classic/palette_builder.h"
#include "picture/fine/fine_conversion.h"
#include "picture/fine/fine_measure.h"

namespace fs = std::filesystem;
using namespace pictorix;

namespace {

std::optional<PixelFrame8> ReadPpm(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // The header's fields, each after blanks and "#" comment lines.
  const auto field = [&in]() {
    std::string text;
    while (in >> text && text.starts_with('#')) in.ignore(1 << 20, '\n');
    return text;
  };
  const std::string magic = field();
  const int width = std::atoi(field().c_str());
  const int height = std::atoi(field().c_str());
  const int depth = std::atoi(field().c_str());
  if (!in || magic != "P6" || width != kFrameWidth || height != kFrameHeight || depth != 255) {
    return std::nullopt;
  }
  in.get();
  PixelFrame8 frame;
  in.read(reinterpret_cast<char*>(frame.bytes.data()),
          static_cast<std::streamsize>(frame.bytes.size()));
  if (!in) return std::nullopt;
  return frame;
}

struct Converted {
  PictureColours colours;
  Pixels256 pixels256{};
  Pixels16 pixels16{};
};

// The classic conversion as the program makes it.
class Classic {
 public:
  void Convert(const PixelFrame8& source, Converted& out) {
    ReduceToSixBits(source, frame_);
    CountColours(frame_, cube_, BestKernelPath());
    BuildPalettes(cube_, out.colours, BestKernelPath());
    DitherPictures(frame_, out.colours, cube_, tables_, out.pixels256, &out.pixels16, path_);
  }

 private:
  PixelFrame6 frame_{};
  ColourCube cube_;
  SearchTables tables_;
  KernelPath path_ = BestKernelPath();
};

bool once = false;

template <typename Run>
double MillisecondsPerRun(Run run) {
  if (once) {
    run();
    return 0;
  }
  // Processor time, as the peers are measured: other work on the machine
  // does not count.
  const auto now = [] { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; };
  int runs = 0;
  const double start = now();
  double end = start;
  while (runs < 3 || end - start < 0.2) {
    run();
    ++runs;
    end = now();
  }
  return (end - start) * 1000 / runs;
}

struct Ratios {
  std::vector<double> values;
  std::string worstName;
  double worst = 0;
  void Add(const std::string& name, double ratio) {
    values.push_back(ratio);
    if (ratio > worst) {
      worst = ratio;
      worstName = name;
    }
  }
  double Mean() const {
    double sum = 0;
    for (double v : values) sum += v;
    return values.empty() ? 0 : sum / static_cast<double>(values.size());
  }
};

}  // namespace

int main(int argc, char** argv) {
  once = argc == 3 && std::string(argv[1]) == "--once";
  if (argc != 2 + (once ? 1 : 0)) {
    std::fprintf(stderr, "usage: fine_corpus_report [--once] FOLDER\n");
    return 2;
  }
  const char* folder = argv[argc - 1];
  std::vector<fs::path> pictures;
  std::vector<std::string> tools;
  for (const auto& item : fs::directory_iterator(folder)) {
    const std::string stem = item.path().stem().string();
    if (item.path().extension() != ".ppm") continue;
    const auto dot = stem.find('.');
    if (dot == std::string::npos) {
      pictures.push_back(item.path());
    } else {
      std::string tool = stem.substr(dot + 1);
      if (tool.size() > 3 && tool.ends_with("256"))
        tool.resize(tool.size() - 3);
      else if (tool.size() > 2 && tool.ends_with("16"))
        tool.resize(tool.size() - 2);
      if (std::find(tools.begin(), tools.end(), tool) == tools.end()) tools.push_back(tool);
    }
  }
  std::sort(pictures.begin(), pictures.end());
  std::sort(tools.begin(), tools.end());

  Classic classicConversion;
  FineWorkspace fineWorkspace;
  Ratios fine256, fine16;
  std::map<std::string, Ratios> peers256, peers16;
  double classicTime = 0, fineTime = 0;
  std::printf("%-22s %9s %9s %6s   %9s %9s %6s\n", "picture", "classic256", "fine256", "ratio",
              "classic16", "fine16", "ratio");
  for (const fs::path& path : pictures) {
    const std::string name = path.stem().string();
    const std::optional<PixelFrame8> source = ReadPpm(path);
    if (!source) {
      std::fprintf(stderr, "%s: not a 105 x 93 binary PPM of 8 bits\n", path.string().c_str());
      return 1;
    }
    const PictureMeasure measure(*source);
    Converted classic, fine;
    classicTime += MillisecondsPerRun([&] { classicConversion.Convert(*source, classic); });
    // The fine conversion as the program makes it: the classic one, then
    // the fine one in its place where it measures closer.
    fineTime += MillisecondsPerRun([&] {
      // Run once, the classic conversion is not repeated: an instruction
      // count then holds it once per picture.
      if (once) {
        fine = classic;
      } else {
        classicConversion.Convert(*source, fine);
      }
      ImproveByFineConversion(*source, true, fine.colours.palette, fine.pixels256, fine.pixels16,
                              fineWorkspace);
    });
    const double c256 = measure.ErrorOf(classic.colours.palette, classic.pixels256);
    const double c16 = measure.ErrorOf(classic.colours.palette, classic.pixels16);
    const double f256 = measure.ErrorOf(fine.colours.palette, fine.pixels256);
    const double f16 = measure.ErrorOf(fine.colours.palette, fine.pixels16);
    fine256.Add(name, f256 / c256);
    fine16.Add(name, f16 / c16);
    std::printf("%-22s %9.5f %9.5f %6.3f   %9.5f %9.5f %6.3f\n", name.c_str(), c256, f256,
                f256 / c256, c16, f16, f16 / c16);
    for (const std::string& tool : tools) {
      for (const bool big : {true, false}) {
        const fs::path result =
            path.parent_path() / (name + "." + tool + (big ? "256" : "16") + ".ppm");
        const std::optional<PixelFrame8> frame = ReadPpm(result);
        if (!frame) continue;
        const double error = measure.ErrorOf(LinearFrame(*frame));
        (big ? peers256 : peers16)[tool].Add(name, error / (big ? c256 : c16));
      }
    }
  }
  const auto count = static_cast<double>(pictures.size());
  std::printf("\n%-10s %12s %12s   %-28s %s\n", "form", "mean ratio", "worst ratio",
              "worst picture", "");
  std::printf("%-10s %12.3f %12.3f   %-28s\n", "fine 256", fine256.Mean(), fine256.worst,
              fine256.worstName.c_str());
  std::printf("%-10s %12.3f %12.3f   %-28s\n", "fine 16", fine16.Mean(), fine16.worst,
              fine16.worstName.c_str());
  for (const std::string& tool : tools) {
    std::printf("%-10s %12.3f %12.3f   %-28s\n", (tool + " 256").c_str(), peers256[tool].Mean(),
                peers256[tool].worst, peers256[tool].worstName.c_str());
    std::printf("%-10s %12.3f %12.3f   %-28s\n", (tool + " 16").c_str(), peers16[tool].Mean(),
                peers16[tool].worst, peers16[tool].worstName.c_str());
  }
  std::printf("\ntime per picture, both forms, one thread: classic %.3f ms, fine %.3f ms\n",
              classicTime / count, fineTime / count);
  return 0;
}
