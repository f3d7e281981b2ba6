// The run on several threads against the run on one: the same console
// bytes and the same output file, skipped and missing entries included.
#include "app/conversion_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/driver.h"
#include "support/bmp_builder.h"
#include "support/generated_pictures.h"
#include "support/test_support.h"

namespace pictorix {
namespace {

using testing::FakeConsole;
using testing::ScratchDir;

// One row of the table for ConversionThreads: the setting, the core count and the entry count that
// go in, and the thread count that must come out.
struct ThreadCase {
  const char* setting;  // nullptr: not set
  unsigned cores;
  std::size_t entries;
  int threads;
};

// Without a usable setting, a core is left to the main thread, which
// writes while the others convert (8 cores: 7 workers).
TEST(ConversionThreads, FollowTheSettingOnlyWhenItIsAWholeNumberFrom1To256) {
  // The setting wins over the core count: 256 on 2 cores stays 256. Without it 8 cores give 8 - 1
  // = 7 and 300 cores give 299, cut to 256; 2 cores still give 2, and 0 or 1 core gives 1. The
  // number of entries is a second ceiling, so 8 threads for 3 entries become 3, while an empty
  // list still gets 1.
  const ThreadCase cases[] = {
      {nullptr, 8, 100, 7},
      {"1", 8, 100, 1},
      {"4", 8, 100, 4},
      {"256", 2, 1000, 256},
      {"0004", 8, 100, 4},
      {"257", 8, 100, 7},
      {"0", 8, 100, 7},
      {"-2", 8, 100, 7},
      {"+4", 8, 100, 7},
      {"4x", 8, 100, 7},
      {" 4", 8, 100, 7},
      {"", 8, 100, 7},
      {"99999999999", 8, 100, 7},
      {nullptr, 0, 100, 1},
      {nullptr, 1, 100, 1},
      {nullptr, 2, 100, 2},
      {nullptr, 3, 100, 2},
      {nullptr, 300, 1000, 256},
      {"8", 8, 3, 3},
      {nullptr, 8, 0, 1},
  };
  for (const ThreadCase& c : cases) {
    // A null setting becomes nullopt and an empty text stays a set but empty value; the table
    // expects both to fall back to the core count.
    const std::optional<std::string> setting =
        c.setting ? std::optional<std::string>(c.setting) : std::nullopt;
    EXPECT_EQ(ConversionThreads(setting, c.cores, c.entries), c.threads)
        << (c.setting ? c.setting : "(not set)") << ", " << c.cores << " cores, " << c.entries
        << " entries";
  }
}

// PICTORIX_THREADS for the runs of one test.
class ThreadSetting {
 public:
  // The object must live until the RunPictorix call it is meant for has returned. Its destructor
  // removes the variable and does not bring back an earlier value.
  explicit ThreadSetting(const std::string& value) { Set(value.c_str()); }
  ~ThreadSetting() { Set(nullptr); }

 private:
  static void Set(const char* value) {
#ifdef _WIN32
    // On Windows an empty value removes the variable, so nullptr means "not set" in both branches.
    _putenv_s("PICTORIX_THREADS", value ? value : "");
#else
    if (value) {
      setenv("PICTORIX_THREADS", value, 1);
    } else {
      unsetenv("PICTORIX_THREADS");
    }
#endif
  }
};

// What one run leaves behind, read after RunPictorix has returned, so that two runs can be
// compared field by field.
struct RunResult {
  int exitCode;
  std::string console;
  std::string output;
  std::string config;
};

// Builds the folder and the control file once per test; Run then converts that same list with the
// thread count and options a test asks for.
class ParallelRun : public ::testing::Test {
 protected:
  ParallelRun() {
    // The length is spelled out because the header holds zero bytes: a string made from the bare
    // literal would end at the first of them, after 3 bytes instead of 8.
    korvath.Write("kv.res", std::string("RZ\x08\0\0\0\0\0", 8));
    korvath.Write("kv-res.cfg", "; Korvath Resource Configuration File\r\n");
    std::string control;
    int id = 1000;
    // Raises id before using it, so the first entry is 1001 and each further call takes the next
    // number.
    const auto add = [&](const std::string& name) {
      control += std::to_string(++id) + "=" + name + "\r\n";
    };
    for (const auto& picture : testing::GeneratedPictureSet()) {
      // The name is made before add raises id: the first picture is p1000.bmp but entry 1001. The
      // extra entries below use up numbers too, so picture names can skip some.
      const std::string name = "p" + std::to_string(id) + ".bmp";
      korvath.Write("bmp/" + name, testing::BmpOfFrame(picture.frame));
      add(name);
      // Among the pictures: files that are skipped, entries whose file is
      // missing, and the output file itself.
      if (id % 9 == 0) add("missing" + std::to_string(id) + ".bmp");
      // Looks at id again after the line above may have raised it. The first picture is entry 1001
      // = 13 x 77, so text1001.bmp follows it as entry 1002.
      if (id % 13 == 0) {
        korvath.Write("bmp/text" + std::to_string(id) + ".bmp", "not a picture\r\n");
        add("text" + std::to_string(id) + ".bmp");
      }
    }
    // Pictures of other sizes and kinds, for the fits.
    for (const char* name : {"scene-420x300.png", "scene-70x50.png", "photo-exif6.jpg",
                             "photo-progressive.jpg", "colours-transparent.gif"}) {
      korvath.Write(std::string("bmp/") + name,
                    testing::ReadFileBytes(std::string(PICTORIX_SOURCE_DIR) +
                                           "/tests/picture/fixtures/" + name));
      add(name);
    }
    // Seen from the bmp folder this is the run's own output file; the tests expect it to be
    // reported as no BMP file.
    add("../pics.res");
    korvath.Write("pics.res", "RZ\x08\0\0\0\0\0");  // an earlier run's file
    // Entry N + 20000 followed by entry N: the second picture is written
    // over the first member.
    control += "21001=p1001.bmp\r\n";
    control += "1=p1002.bmp\r\n";
    control += "20001=p1003.bmp\r\n";
    korvath.Write("list.ctl", control);
  }

  // Both files are put back to their starting state first, so no run sees what an earlier one
  // wrote and the results depend only on the arguments. Switches in leading go before the
  // positional parameters.
  RunResult Run(const std::string& threads, const std::string& options,
                const std::vector<std::string>& leading = {}) {
    korvath.Write("pics.res", std::string("RZ\x08\0\0\0\0\0", 8));
    korvath.Write("kv-res.cfg", "; Korvath Resource Configuration File\r\n");
    const ThreadSetting setting(threads);
    FakeConsole console;
    std::vector<std::string> arguments = leading;
    // The order is that of the dialogue: Korvath folder, picture folder, option letters, control
    // file, output name. The name "pics" has no extension; the result is read from pics.res.
    for (const std::string& parameter : {korvath.DosText(), korvath.DosText() + "bmp", options,
                                         korvath.DosText() + "list.ctl", std::string("pics")}) {
      arguments.push_back(parameter);
    }
    const int code = RunPictorix(console, arguments);
    return {code, console.Output(), korvath.Read("pics.res"), korvath.Read("kv-res.cfg")};
  }

  ScratchDir korvath;
};

// The one-thread run is the reference, and its messages are checked first: if no entry had been
// missing or refused, equal consoles would say nothing about how messages are kept in order.
TEST_F(ParallelRun, GivesTheOneThreadRunsBytes) {
  for (const std::string options : {"C", "CV"}) {
    SCOPED_TRACE(options);
    const RunResult serial = Run("1", options);
    ASSERT_EQ(serial.exitCode, 0) << serial.console;
    EXPECT_NE(serial.console.find("can't open file `missing"), std::string::npos);
    EXPECT_NE(serial.console.find("bmp' is not a BMP file"), std::string::npos);
    EXPECT_NE(serial.console.find("`../pics.res' is not a BMP file"), std::string::npos);
    // "nonsense" is no usable setting, so that run takes its thread count from the machine's
    // cores.
    for (const std::string threads : {"2", "4", "7", "nonsense"}) {
      SCOPED_TRACE("threads " + threads);
      const RunResult parallel = Run(threads, options);
      EXPECT_EQ(parallel.exitCode, serial.exitCode);
      EXPECT_EQ(parallel.console, serial.console);
      // Compared inside EXPECT_TRUE so that a failure prints the short text and not two binary
      // files.
      EXPECT_TRUE(parallel.output == serial.output) << "the output files differ";
      EXPECT_EQ(parallel.config, serial.config);
    }
  }
}

TEST_F(ParallelRun, FineQualityGivesTheOneThreadRunsBytesOnEveryThread) {
  const RunResult classic = Run("1", "C");
  const RunResult serial = Run("1", "C", {"--quality=fine"});
  ASSERT_EQ(serial.exitCode, 0) << serial.console;
  EXPECT_EQ(serial.console, classic.console);  // the same progress and messages
  // Fine and classic output must differ, or the comparison below would also pass for a worker that
  // ignored the quality switch.
  EXPECT_FALSE(serial.output == classic.output) << "every thread converts finely";
  for (const std::string threads : {"2", "5"}) {
    SCOPED_TRACE("threads " + threads);
    const RunResult parallel = Run(threads, "C", {"--quality=fine"});
    EXPECT_EQ(parallel.console, serial.console);
    EXPECT_TRUE(parallel.output == serial.output) << "the output files differ";
  }
}

// The one-thread run without --fit is the reference for the framing and, since a fit changes no
// message, for each console text too.
TEST_F(ParallelRun, EveryFitGivesTheOneThreadRunsBytesAndNoneIsTheClassicFraming) {
  const RunResult classic = Run("1", "C");
  ASSERT_EQ(classic.exitCode, 0) << classic.console;
  const RunResult none = Run("3", "C", {"--fit=none"});
  EXPECT_EQ(none.console, classic.console);
  EXPECT_TRUE(none.output == classic.output) << "--fit=none is the framing without --fit";
  for (const std::string fit : {"contain", "cover", "fill"}) {
    SCOPED_TRACE(fit);
    const RunResult serial = Run("1", "C", {"--fit=" + fit});
    EXPECT_EQ(serial.console, classic.console);
    EXPECT_FALSE(serial.output == classic.output) << "the larger and smaller pictures are scaled";
    // Fit and fine quality are combined here, so the reference is a new one-thread run with both
    // switches. It names them in the other order, which must not matter.
    const RunResult parallel = Run("6", "C", {"--fit=" + fit, "--quality=fine"});
    EXPECT_EQ(parallel.console, classic.console);
    EXPECT_TRUE(parallel.output == Run("1", "C", {"--quality=fine", "--fit=" + fit}).output)
        << "the output files differ";
  }
}

}  // namespace
}  // namespace pictorix
