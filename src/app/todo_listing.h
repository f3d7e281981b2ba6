// The listing of `pictorix --list`: one line per to-do entry with what the
// run would find at the entry's picture path, and a line that counts them.
// It only opens and reads the pictures.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "picture/fit/picture_fit.h"
#include "platform/console.h"
#include "todo/todo_list.h"

namespace pictorix {

// What a picture id stands for in the game: "ship 15", "fighter of race 3",
// "race member of race 1", "placeholder" or "other".
std::string PictureIdKind(std::int16_t id);

enum class PictureState { Ready, Missing, Unreadable };

struct PictureFinding {
  PictureState state = PictureState::Missing;
  // "ok 105x93 BMP 24-bit" (with what the fit does to it when it does not
  // fill the frame exactly: "cropped", "placed top-left", "scaled 400x300
  // to 105x79, centred", ...), "missing", or "unreadable: " and the reason
  // a run would give.
  std::string text;
};

// Opens and reads the picture at `path` as the run's conversion would.
PictureFinding ExaminePicture(std::string_view path, PictureFit fit = PictureFit::None);

// The entries in to-do order, then "N entries: R ready, M missing, U unreadable.".
void WriteTodoListing(Console& console, const TodoList& todo, std::string_view sourceDirectory,
                      PictureFit fit = PictureFit::None);

}  // namespace pictorix
