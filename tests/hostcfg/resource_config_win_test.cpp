// Registration in kv-res.cfg where Windows refuses the rewrite: a read-only
// file, and a file that another program (the game itself) holds without
// sharing. resource_config_posix_test.cpp holds the POSIX counterparts.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "console/dialogue.h"
#include "hostcfg/registration_texts.h"
#include "hostcfg/resource_config.h"
#include "support/test_support.h"
#include "support/windows_child.h"

namespace pictorix {
namespace {

namespace fs = std::filesystem;
using testing::kCantCreate;
using testing::kComment;
using testing::kEntry;
using testing::OwnedHandle;

// Ends with CR LF, so a successful registration gives exactly this text followed by `kEntry`.
const std::string kOldConfig = "; mine\r\nold.res\r\n";

// `attributes` of 0 leaves the file's attributes alone. Empty `warnings` mark a row where the
// registration must succeed.
struct RefusalCase {
  const char* name;
  DWORD attributes;  // given to kv-res.cfg
  bool held;         // opened by another program that shares nothing
  std::string warnings;
  std::string after;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class AttributesAndSharing : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(AttributesAndSharing, DecideWhetherTheFileIsRewritten) {
  const RefusalCase& c = GetParam();
  testing::ScratchDir korvath;
  korvath.Write("kv-res.cfg", kOldConfig);
  const fs::path file = korvath / "kv-res.cfg";
  // The attributes come after the text is written, since Windows refuses to open a read-only file
  // for writing.
  if (c.attributes != 0) {
    ASSERT_NE(::SetFileAttributesW(file.c_str(), c.attributes), 0);
  }
  OwnedHandle hold;
  if (c.held) {
    // A share mode of 0 makes further attempts to open the file fail while this handle is open,
    // even from the same process, so no second program is needed.
    hold.Reset(::CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(hold);
  }

  testing::FakeConsole console;
  Dialogue dialogue(console, {});
  const RegistrationOutcome outcome =
      RegisterResourceFile(korvath.DosText(), "bmps.res", kComment, dialogue);
  // Has to come before the file is read back: the open handle would shut out the test's own read
  // as well.
  hold.Reset();

  EXPECT_EQ(console.Output(), c.warnings);
  // Every refusal leaves the name unregistered.
  EXPECT_EQ(outcome, c.warnings.empty() ? RegistrationOutcome::Added : RegistrationOutcome::Failed);
  EXPECT_EQ(korvath.Read("kv-res.cfg"), c.after);
  // Only the bits the row asked for are compared, because the file system may set others, such as
  // the archive bit. For the hidden row this shows that the attribute outlives the rewrite.
  if (c.attributes != 0) {
    EXPECT_EQ(::GetFileAttributesW(file.c_str()) & c.attributes, c.attributes);
  }
  // The folder is listed after refusals and successes alike, so a leftover of either path shows up
  // as a second name.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(korvath.path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"kv-res.cfg"}) << "no temporary file stays behind";
  ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The two refusals differ in their warning: a read-only file can still be read and fails at the
// rewrite, while a held file fails at the read.
INSTANTIATE_TEST_SUITE_P(Cases, AttributesAndSharing,
                         ::testing::Values(RefusalCase{"ReadOnly", FILE_ATTRIBUTE_READONLY, false,
                                                       kCantCreate, kOldConfig},
                                           // Not even readable: no copy of it to write back.
                                           RefusalCase{"HeldByTheGame", 0, true, testing::kCantRead,
                                                       kOldConfig},
                                           RefusalCase{"HiddenStaysHidden", FILE_ATTRIBUTE_HIDDEN,
                                                       false, "", kOldConfig + kEntry}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace pictorix
