// What the conversion of one to-do entry has to show on the console: the
// letters of the stages it ran and, for an entry it skipped, the message.
// The conversion writes nothing to the console itself; the driver shows the
// reports in to-do order, however and wherever the work was done.
#pragma once

#include <optional>
#include <string>

namespace pictorix {

struct PictureReport {
  // 'c' count colours, 'a' choose the palettes, 'd' dither (both pictures
  // in one pass), 'w' write a member, 'v' the 16-colour picture, shown
  // before its member is written; in the order they ran.
  std::string stageLetters;
  // The message line's text for an entry that was skipped.
  std::optional<std::string> skipMessage;
};

}  // namespace pictorix
