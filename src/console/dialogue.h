// The dialogue with the user: prompts that show a default and take either a
// typed answer or the next command-line parameter, and warnings. Only the
// driver asks; the subsystems see the dialogue as their Warnings sink.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/warnings.h"
#include "platform/console.h"

namespace pictorix {

class Dialogue final : public Warnings {
 public:
  // With at least one parameter the run is in command-line mode: every
  // prompt takes the next parameter and no input is read.
  Dialogue(Console& console, std::vector<std::string> parameters);

  // Shows `label` [value]: and replaces `value` by the answer. The label's
  // words follow the prompt square, for example " KVH Directory". An
  // answer between double quotes is taken without them, and a parameter is
  // echoed so. Raises "Too few parameters specified on command line." when
  // the parameters run out.
  void Prompt(std::string_view label, std::string& value);

  // "PICTORIX: warning: " + text as one line.
  void Warning(std::string_view text) override;

  bool CommandLineMode() const { return !parameters_.empty(); }
  // True when the prompts took fewer parameters than were given.
  bool ParametersLeft() const { return params_used_ < parameters_.size(); }

  Console& console() { return console_; }

 private:
  Console& console_;
  std::vector<std::string> parameters_;
  std::size_t params_used_ = 0;
};

}  // namespace pictorix
