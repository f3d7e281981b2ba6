#include "console/dialogue.h"

#include "util/fatal.h"
#include "util/text.h"

namespace pictorix {
namespace {

// The answer as the run uses it: without the quotes of a copied path, then
// cut to what a text holds.
std::string Answer(std::string_view given) { return ShortText(WithoutQuotes(given)); }

}  // namespace

Dialogue::Dialogue(Console& console, std::vector<std::string> parameters)
    : console_(console), parameters_(std::move(parameters)) {}

void Dialogue::Prompt(std::string_view label, std::string& value) {
  console_.Write(console_.PromptSquare());
  console_.Write(label);
  console_.Write(" [");
  console_.Write(ShownText(value));
  console_.Write("]: ");
  if (CommandLineMode()) {
    // The fatal line then continues the prompt's line, as on DOS.
    if (params_used_ == parameters_.size()) Fatal("Too few parameters specified on command line.");
    value = Answer(parameters_[params_used_++]);
    // Shown as it is used, so that the screen reads as if it had been typed.
    console_.WriteLine(ShownText(value));
    return;
  }
  // An empty line keeps the default; "" gives the empty answer.
  const std::string line = console_.ReadLine();
  if (!line.empty()) value = Answer(line);
}

void Dialogue::Warning(std::string_view text) {
  console_.Write("PICTORIX: warning: ");
  console_.WriteLine(ShownText(text));
}

}  // namespace pictorix
