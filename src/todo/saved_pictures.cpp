// The pictures players save under the game's picture numbers: a PNG from a
// paint program or a JPEG from a phone, where the game's own name would be
// a BMP.
#include <string>

#include "platform/files.h"
#include "stream/dos_stream.h"
#include "todo/picture_ids.h"
#include "todo/sources.h"
#include "util/text.h"

namespace pictorix {
namespace {

// A file that cannot be opened for another reason than its absence is
// there: the run names it in its can't-open message.
bool IsThere(const std::string& path) {
  if (!FitsDosPath(path)) return false;
  const DosStream file(path, kOpenReadOnly);
  if (file.Status() == StatusOk) return true;
  const int error = file.ErrorInfo();
  return error != platform::kDosFileNotFound && error != platform::kDosPathNotFound;
}

}  // namespace

void FindSavedPictures(std::string_view sourceDirectory, TodoList& todo) {
  const std::string directory(sourceDirectory);
  for (std::size_t i = 0; i < todo.Count(); ++i) {
    const TodoEntry& entry = todo[i];
    if (entry.gamePicture == 0 || IsThere(directory + entry.fileName)) continue;
    for (const std::string& name : SavedPictureFileNames(entry.gamePicture)) {
      if (IsThere(directory + name)) {
        todo.Rename(i, name);
        break;
      }
    }
  }
}

}  // namespace pictorix
