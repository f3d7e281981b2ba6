// The game's picture names where a player saved a PNG or a JPEG: the
// first of vpl<n>.png, .jpg and .jpeg that is there, in any case, where
// vpl<n>.bmp is missing; the .bmp wins, and a control file's names stay.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "todo/sources.h"
#include "todo/todo_list.h"

namespace pictorix {
namespace {

using testing::ScratchDir;

TEST(FindSavedPictures, TakesThePictureThePlayerSavedWhereTheBmpIsMissing) {
  ScratchDir dir;
  for (const char* name : {"vpl1.bmp", "vpl1.png", "VPL2.PNG", "vpl3.jpg", "vpl3.jpeg", "Vpl4.Jpeg",
                           "vpl6.png", "vpl7.png", "vpl7.jpg", "vpl8.jpg"}) {
    dir.Write(name, "");
  }
  // A folder of the .bmp name is there too: the run says it cannot open it.
  std::filesystem::create_directory(dir / "vpl9.bmp");
  dir.Write("vpl9.png", "");
  TodoList todo;
  for (int n = 1; n <= 5; ++n) todo.AddGamePicture(static_cast<std::int16_t>(1000 + n), n);
  todo.Add(1006, "vpl6.bmp");  // as a control file names it
  todo.AddGamePicture(1007, 7);
  todo.AddGamePicture(4001, 8);
  todo.AddGamePicture(1009, 9);
  FindSavedPictures(dir.DosText(), todo);
  std::vector<std::string> names;
  for (const TodoEntry& entry : todo.Entries()) names.push_back(entry.fileName);
  EXPECT_EQ(names,
            (std::vector<std::string>{"vpl1.bmp", "vpl2.png", "vpl3.jpg", "vpl4.jpeg", "vpl5.bmp",
                                      "vpl6.bmp", "vpl7.png", "vpl8.jpg", "vpl9.bmp"}));
}

TEST(FindSavedPictures, AMissingFolderLeavesEveryName) {
  ScratchDir dir;
  TodoList todo;
  todo.AddGamePicture(1001, 1);
  FindSavedPictures(dir.DosText() + "none/", todo);
  EXPECT_EQ(todo[0].fileName, "vpl1.bmp");
}

TEST(TodoList, AGamePictureIsListedOnceLikeAnyEntry) {
  TodoList todo;
  todo.Add(1001, "ship.png");
  todo.AddGamePicture(1001, 1);
  todo.AddGamePicture(1002, 2);
  ASSERT_EQ(todo.Count(), 2u);
  EXPECT_EQ(todo[0].fileName, "ship.png");
  EXPECT_EQ(todo[0].gamePicture, 0);  // the control file's name is kept as given
  EXPECT_EQ(todo[1].fileName, "vpl2.bmp");
  EXPECT_EQ(todo[1].gamePicture, 2);
}

}  // namespace
}  // namespace pictorix
