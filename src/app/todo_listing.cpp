/*
 * Prints the to-do list in aligned columns, decoding each picture on the way and saving none.
 * WriteTodoListing first builds all the paths to learn the column width, then has ExaminePicture
 * give each one a state and a text. The state feeds the closing counts and the text ends the line.
 * Each line is written before the next picture is opened.
 */
#include "app/todo_listing.h"

#include <algorithm>
#include <vector>

#include "picture/input/picture_input.h"
#include "picture/picture_types.h"
#include "platform/files.h"
#include "stream/dos_stream.h"
#include "todo/picture_ids.h"
#include "util/text.h"

namespace pictorix {
namespace {

// Text as long as the width or longer comes back whole, shifting its line rather than losing
// characters; the test also keeps the unsigned subtraction from wrapping.
std::string RightAligned(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string LeftAligned(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// Why an existing file cannot be opened, in a player's words.
std::string OpenFailure(int dosError) {
  switch (dosError) {
    case platform::kDosAccessDenied:
      return "access denied";
    case platform::kDosTooManyOpenFiles:
      return "too many open files";
    default:
      return "DOS error " + IntToText(dosError);
  }
}

// The picture's size (upright), kind and depth, and where the fit puts it
// in the frame.
std::string DescribeFound(const PictureInfo& info, PictureFit fit) {
  return std::to_string(info.width) + "x" + std::to_string(info.height) + " " +
         std::string(FormatName(info.format)) + " " + std::to_string(info.bitsPerPixel) + "-bit" +
         (info.orientation != kUpright ? " (turned upright)" : "") +
         DescribeFit(fit, info.width, info.height);
}

}  // namespace

// The first test that matches names the kind. Races count from 1, while a ship's number is its
// plain offset from kFirstShipId.
std::string PictureIdKind(std::int16_t id) {
  if (id == kPlaceholderId) return "placeholder";
  if (IsRaceMemberId(id)) return "race member of race " + IntToText(id - kFirstRaceMemberId + 1);
  if (IsShipId(id)) return "ship " + IntToText(id - kFirstShipId);
  if (IsFighterId(id)) return "fighter of race " + IntToText(id - kFirstFighterId + 1);
  return "other";
}

PictureFinding ExaminePicture(std::string_view path, PictureFit fit) {
  // A path cut to what DOS takes would name some other file.
  if (!FitsDosPath(path)) {
    return {PictureState::Unreadable, "unreadable: can't open file (the path is longer than " +
                                          IntToText(kPathStringCapacity) + " characters)"};
  }
  DosStream input(path, kOpenReadOnly);
  if (input.Status() != StatusOk) {
    const int error = input.ErrorInfo();
    // A missing folder on the way counts as a missing picture too, not as an unreadable one.
    if (error == platform::kDosFileNotFound || error == platform::kDosPathNotFound) {
      return {PictureState::Missing, "missing"};
    }
    return {PictureState::Unreadable, "unreadable: can't open file (" + OpenFailure(error) + ")"};
  }
  // Decoded whole: a PNG shows whether it is damaged only then.
  PixelFrame8 frame;
  // Only the outcome is used; the pixels in `frame` are dropped on return.
  const LoadOutcome outcome = LoadPicture(input, frame, BestKernelPath(), fit);
  if (!outcome.Loaded())
    return {PictureState::Unreadable, "unreadable: " + DescribeLoadOutcome(outcome)};
  return {PictureState::Ready, "ok " + DescribeFound(outcome.info, fit)};
}

void WriteTodoListing(Console& console, const TodoList& todo, std::string_view sourceDirectory,
                      PictureFit fit) {
  std::vector<std::string> paths;
  std::size_t pathWidth = 0;
  for (const TodoEntry& entry : todo.Entries()) {
    paths.push_back(std::string(sourceDirectory) + entry.fileName);
    pathWidth = std::max(pathWidth, paths.back().size());
  }
  std::size_t ready = 0;
  std::size_t missing = 0;
  std::size_t unreadable = 0;
  for (std::size_t i = 0; i < todo.Count(); ++i) {
    const TodoEntry& entry = todo[i];
    const PictureFinding finding = ExaminePicture(paths[i], fit);
    switch (finding.state) {
      case PictureState::Ready:
        ++ready;
        break;
      case PictureState::Missing:
        ++missing;
        break;
      case PictureState::Unreadable:
        ++unreadable;
        break;
    }
    console.WriteLine(ShownText("  " + RightAligned(IntToText(entry.id), 5) + "  " +
                                LeftAligned(PictureIdKind(entry.id), 22) + "  " +
                                LeftAligned(paths[i], pathWidth) + "  " + finding.text));
  }
  // Each entry raised exactly one counter, so the three add up to the total; an empty list prints
  // only this line, with zeros.
  console.WriteLine(std::to_string(todo.Count()) + " entries: " + std::to_string(ready) +
                    " ready, " + std::to_string(missing) + " missing, " +
                    std::to_string(unreadable) + " unreadable.");
}

}  // namespace pictorix
