// The listing of `pictorix --list`: one line per to-do entry with what the
// run would find at the entry's picture path, and a line that counts them.
// It only opens and reads the pictures.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "todo/todo_list.h"

namespace pictorix {

// What a picture id stands for in the game: "ship 15", "fighter of race 3",
// "race member of race 1", "placeholder" or "other".
std::string PictureIdKind(std::int16_t id);

enum class PictureState { Ready, Missing, Unreadable };

struct PictureFinding {
  PictureState state = PictureState::Missing;
  // "ok 105x93 BMP 24-bit" (with "cropped" or "placed top-left" when the
  // picture does not fill the frame exactly), "missing", or "unreadable: "
  // and the reason a run would give.
  std::string text;
};

// Opens and reads the picture at `path` as the run's conversion would.
PictureFinding ExaminePicture(std::string_view path);

// The entries in to-do order, then "N entries: R ready, M missing, U unreadable.".
void WriteTodoListing(Console& console, const TodoList& todo, std::string_view sourceDirectory);

}  // namespace pictorix
