/*
 * Checks the to-do list on its own, without any of the sources that fill it. The rules are that
 * the first file name given for an id stays, that entries keep the order they were added in, and
 * that both name length and entry count have a limit. Clearing must also forget which ids were
 * seen.
 */
#include "todo/todo_list.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/fatal_text.h"
#include "todo/todo_fixtures.h"

namespace pictorix {
namespace {

using testing::Contents;
using testing::FatalText;
using testing::Listing;

TEST(TodoList, FirstAdditionOfAnIdWins) {
  TodoList todo;
  todo.Add(1015, "ship.bmp");
  todo.Add(1015, "other.bmp");
  // Same file for two ids, and an empty name, are listed like any other.
  todo.Add(4003, "vpl82.bmp");
  todo.Add(4004, "vpl82.bmp");
  todo.Add(300, "");
  todo.Add(4003, "again.bmp");
  const Listing expected = {
      {1015, "ship.bmp"}, {4003, "vpl82.bmp"}, {4004, "vpl82.bmp"}, {300, ""}};
  EXPECT_EQ(Contents(todo), expected);
}

TEST(TodoList, KeepsAdditionOrderWhileGrowing) {
  TodoList todo;
  Listing expected;
  for (int i = 0; i < 250; ++i) {
    // 7919 and 30011 share no factor, so the ids cannot repeat within 250 steps: 1, 7920, 15839,
    // 23758, 1666 and so on. They stay at or below 30011 and therefore fit in 16 bits.
    const int id = (i * 7919) % 30011 + 1;  // scattered, all different
    todo.Add(static_cast<std::int16_t>(id), "f" + std::to_string(i));
    expected.emplace_back(id, "f" + std::to_string(i));
  }
  EXPECT_EQ(Contents(todo), expected);
}

TEST(TodoList, ComparesIdsAsSixteenBitValues) {
  TodoList todo;
  for (const std::int16_t id : {std::int16_t{-1}, std::int16_t{0}, std::int16_t{32767},
                                std::int16_t{-32768}, std::int16_t{1}}) {
    todo.Add(id, "first");
  }
  // The same ids again: a lookup that mixed up signed and unsigned values would miss -1 or -32768
  // and list it twice.
  for (const std::int16_t id : {std::int16_t{-1}, std::int16_t{0}, std::int16_t{32767},
                                std::int16_t{-32768}, std::int16_t{1}}) {
    todo.Add(id, "second");
  }
  const Listing expected = {
      {-1, "first"}, {0, "first"}, {32767, "first"}, {-32768, "first"}, {1, "first"}};
  EXPECT_EQ(Contents(todo), expected);
}

TEST(TodoList, CutsFileNamesAt255Characters) {
  TodoList todo;
  todo.Add(1000, std::string(300, 'n'));
  EXPECT_EQ(todo[0].fileName, std::string(255, 'n'));
}

TEST(TodoList, ClearForgetsTheListedIds) {
  TodoList todo;
  todo.Add(1015, "old.bmp");
  todo.Clear();
  EXPECT_TRUE(todo.Empty());
  todo.Add(1015, "new.bmp");
  // An assertion that stops the test, because the next line indexes entry 0.
  ASSERT_EQ(todo.Count(), 1u);
  EXPECT_EQ(todo[0].fileName, "new.bmp");
}

TEST(TodoList, Holds5400EntriesAndRefusesTheNextDistinctId) {
  TodoList todo;
  for (int id = 1; id <= 5400; ++id) todo.Add(static_cast<std::int16_t>(id), "x.bmp");
  EXPECT_EQ(todo.Count(), 5400u);
  // The duplicate test comes first: a listed id is still ignored silently.
  EXPECT_EQ(FatalText([&] { todo.Add(5400, "again.bmp"); }), "(no fatal error)");
  EXPECT_EQ(FatalText([&] { todo.Add(1, "again.bmp"); }), "(no fatal error)");
  // Only an id not yet listed meets the limit, and the refused call leaves the count as it was.
  EXPECT_EQ(FatalText([&] { todo.Add(5401, "x.bmp"); }), "Too many files to convert.");
  EXPECT_EQ(todo.Count(), 5400u);
}

}  // namespace
}  // namespace pictorix
