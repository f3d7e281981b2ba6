// kvres against what only a POSIX system shows here: a kv-res.cfg that is
// a FIFO (Windows keeps its pipes elsewhere), and a disk that fills up while
// a picture is written (a file size limit in a child process).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "kvres/kvres_fixtures.h"
#include "support/child_process.h"
#include "support/test_support.h"

namespace pictorix::kvres {
namespace {

TEST(KvresUnregister, APipeInPlaceOfTheFileIsNotRead) {
  pictorix::testing::ScratchDir dir;
  ASSERT_TRUE(pictorix::testing::MakePipeToOpen(dir, "kv-res.cfg"));
  const testing::KvresRun run = testing::Kvres({"unregister", dir.DosText(), "bmps.res"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, "kvres: cannot read `" + dir.DosText() + "kv-res.cfg' -- not changed\n");
}

// The picture being written does not fit: the file the player had under
// that name stays as it was, and nothing is left beside it.
TEST(KvresOutput, ADiskThatFillsUpKeepsTheEarlierFile) {
  pictorix::testing::ScratchDir dir;
  dir.Write("in.res", testing::GoodFile());
  const std::string earlier = "the player's own picture";
  for (const char* command : {"extract", "sheet"}) {
    SCOPED_TRACE(command);
    dir.Write("out.bmp", earlier);
    const std::string in = (dir / "in.res").string();
    const std::string out = (dir / "out.bmp").string();
    const std::vector<std::string> arguments =
        std::string(command) == "extract" ? std::vector<std::string>{"extract", in, "21001", out}
                                          : std::vector<std::string>{"sheet", in, out};
    const pictorix::testing::ChildRun child = pictorix::testing::RunInChild([&] {
      ::signal(SIGXFSZ, SIG_IGN);     // a write past the limit fails, as on a full disk
      constexpr rlim_t kRoom = 1000;  // less than any picture's file
      const rlimit limit{kRoom, kRoom};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(122);
      const testing::KvresRun run = testing::Kvres(arguments);
      const bool written = ::write(STDOUT_FILENO, run.output.data(), run.output.size()) ==
                           static_cast<ssize_t>(run.output.size());
      ::_exit(written ? run.exitCode : 121);
    });
    EXPECT_EQ(child.exitCode, 1);
    EXPECT_EQ(child.output, "kvres: cannot write `" + out + "'\n");
    EXPECT_TRUE(dir.Read("out.bmp") == earlier) << "the earlier out.bmp is lost";
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      ++files;
    }
    EXPECT_EQ(files, 2u) << "in.res and out.bmp only";
  }
}

}  // namespace
}  // namespace pictorix::kvres
