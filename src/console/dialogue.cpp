/*
 * Asks for the run's values one by one, from the parameters if there are any and otherwise from
 * typed lines.
 */
#include "console/dialogue.h"

#include "util/fatal.h"
#include "util/text.h"

namespace pictorix {

Dialogue::Dialogue(Console& console, std::vector<std::string> parameters)
    : console_(console), parameters_(std::move(parameters)) {}

void Dialogue::Prompt(std::string_view label, std::string& value) {
  console_.Write(console_.PromptSquare());
  console_.Write(label);
  console_.Write(" [");
  console_.Write(value);
  console_.Write("]: ");
  if (CommandLineMode()) {
    ++params_used_;
    // The count has already moved on, so the first prompt reads index 0. An exhausted list gives
    // an empty answer, which ends the run.
    value = params_used_ <= parameters_.size() ? ShortText(parameters_[params_used_ - 1]) : "";
    // The fatal line then continues the prompt's line, as on DOS.
    if (value.empty()) Fatal("Too few parameters specified on command line.");
    console_.WriteLine(value);
    return;
  }
  const std::string answer = ShortText(console_.ReadLine());
  // Enter alone keeps the default shown.
  if (!answer.empty()) value = answer;
}

void Dialogue::Warning(std::string_view text) {
  console_.Write("PICTORIX: warning: ");
  console_.WriteLine(text);
}

}  // namespace pictorix
