// The leading options of the command line, before the parameters that
// answer the prompts: --list, --quality=VALUE and --fit=VALUE, in any
// order, each at most once. A parameter that begins with "-" before the
// first answer is an option; everything from the first answer on is taken
// as typed.
#pragma once

#include <string>
#include <vector>

#include "picture/conversion_quality.h"
#include "picture/fit/picture_fit.h"

namespace pictorix {

struct CommandLine {
  bool list = false;  // show the to-do list and what each picture holds, convert nothing
  ConversionQuality quality = ConversionQuality::Classic;
  PictureFit fit = PictureFit::None;
  std::vector<std::string> parameters;  // the answers to the prompts
};

// Splits the leading options from the parameters. An unknown option, a
// repeated one or a bad value raises a fatal error whose text names it.
// "--help", "-h" and "--version" are handled as the only parameter before
// this; among other parameters they are refused like any option that
// cannot stand there.
CommandLine ParseCommandLine(std::vector<std::string> parameters);

}  // namespace pictorix
