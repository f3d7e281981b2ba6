// The message line above the progress bar, where a to-do entry that is
// skipped during the conversion is reported.
#pragma once

#include <string_view>

namespace pictorix {

class MessageLine {
 public:
  virtual ~MessageLine() = default;
  // One message as a line of its own; it begins with two blanks and a full
  // stop ("  . ").
  virtual void Message(std::string_view text) = 0;
};

}  // namespace pictorix
