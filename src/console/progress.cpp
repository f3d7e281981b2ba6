/*
 * Draws the bar by overwriting one console line: column_ counts the "o"s, and from Start until
 * Erase the cursor rests just after them.
 */
#include "console/progress.h"

#include <string>

#include "util/text.h"

namespace pictorix {

void ProgressDisplay::Start() {
  column_ = 0;
  console_.Write(std::string(kWidth, '.'));
  console_.Write("\r");
}

void ProgressDisplay::Advance(int done, int total) {
  if (total < 1) return;
  // Multiplied before dividing, so 1 of 3 gives 70 / 3 = 23 columns, not 0.
  const std::int32_t target = static_cast<std::int32_t>(done) * kWidth / total;
  while (column_ < target && column_ < kWidth) {
    console_.Write("o");  // one column at a time: the bar grows while the slow work runs
    ++column_;
  }
}

void ProgressDisplay::Message(std::string_view text) {
  console_.Write("\r");
  console_.Write(ShownText(text));
  // Blanks cover what a shorter message leaves of the old bar.
  if (text.size() < static_cast<std::size_t>(kWidth)) {
    console_.Write(std::string(kWidth - text.size(), ' '));
  }
  console_.Write(console_.LineEnd());
  const std::string done(static_cast<std::size_t>(column_), 'o');
  console_.Write(done);
  console_.Write(std::string(static_cast<std::size_t>(kWidth - column_), '.'));
  // Redrawing the "o"s puts the cursor back at column_.
  console_.Write("\r");
  console_.Write(done);
}

void ProgressDisplay::StageLetter(char letter) {
  // The backspace lets the next letter or "o" overwrite this one.
  const char bytes[2] = {letter, '\b'};
  console_.Write(std::string_view(bytes, 2));
}

void ProgressDisplay::Erase() {
  console_.Write("\r");
  // One more than kWidth, as a stage letter after a full bar lands in column 71.
  console_.Write(std::string(71, ' '));
  console_.Write("\r");
}

}  // namespace pictorix
