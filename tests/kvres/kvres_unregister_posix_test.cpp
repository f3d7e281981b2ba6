// kvres unregister on a kv-res.cfg that is no regular file: a FIFO put in
// its place has no end to read to (Windows keeps its pipes elsewhere).
#include <gtest/gtest.h>

#include <string>

#include "kvres/kvres_fixtures.h"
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

}  // namespace
}  // namespace pictorix::kvres
