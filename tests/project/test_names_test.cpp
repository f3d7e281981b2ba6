// The names the test run shows: every test is listed by ctest with its
// full name, padded to the longest, so one long name widens every line of
// the run's output. Parameterised rows carry names of their own, never the
// bytes of their parameter.
#include <gtest/gtest.h>

#include <string>

namespace pictorix {
namespace {

constexpr std::size_t kLongestTestName = 110;

TEST(TestNames, AreShortEnoughForOneLineOfTheRun) {
  const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  for (int i = 0; i < unit.total_test_suite_count(); ++i) {
    const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
    for (int j = 0; j < suite.total_test_count(); ++j) {
      const std::string name = std::string(suite.name()) + "." + suite.GetTestInfo(j)->name();
      EXPECT_LE(name.size(), kLongestTestName) << name;
    }
  }
}

}  // namespace
}  // namespace pictorix
