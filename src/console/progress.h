// The text progress bar of 70 columns under which the pictures are
// converted: dots for what is still to do, "o" for what is done. Messages
// about skipped entries take over the bar's line and the bar is drawn again
// below them.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/message_line.h"
#include "platform/console.h"

namespace pictorix {

class ProgressDisplay final : public MessageLine {
 public:
  static constexpr int kWidth = 70;

  explicit ProgressDisplay(Console& console) : console_(console) {}

  void Start();
  // Draws "o" up to done * 70 / total columns; the bar never moves back.
  void Advance(int done, int total);
  // Control bytes of the text (a file's name) are shown as "?".
  void Message(std::string_view text) override;
  // The conversion's stage letters, each written over the bar's next column.
  void StageLetter(char letter);
  // Clears the bar's line, leaving the cursor at its start.
  void Erase();

  int Column() const { return column_; }

 private:
  Console& console_;
  int column_ = 0;
};

}  // namespace pictorix
