#include "app/command_line.h"

#include <optional>
#include <string_view>

#include "util/fatal.h"
#include "util/text.h"

namespace pictorix {
namespace {

// Every leading word that begins with a hyphen is taken as an option, so
// that a slip such as -v or -help is refused instead of being taken as the
// Korvath folder's name. A folder whose name begins with a hyphen is given
// as ./-name or in double quotes.
constexpr char kOptionMark = '-';

std::string Quoted(std::string_view text) { return ShortText("`" + std::string(text) + "'"); }

ConversionQuality ParseQuality(std::string_view value) {
  const std::string key = UpperCase(value);
  if (key == "CLASSIC") return ConversionQuality::Classic;
  if (key == "FINE") return ConversionQuality::Fine;
  Fatal("Unknown quality " + Quoted(value) + ": use --quality=classic or --quality=fine.");
}

PictureFit ParseFit(std::string_view value) {
  if (const std::optional<PictureFit> fit = FitOfName(value)) return *fit;
  Fatal("Unknown fit " + Quoted(value) + ": use --fit=none, contain, cover or fill.");
}

// Each option once: a second --list, --quality or --fit is more likely a slip
// than a wish, and the run must not guess which one was meant.
void MarkGiven(bool& given, std::string_view name) {
  if (given) Fatal("Option " + Quoted(name) + " is given twice.");
  given = true;
}

}  // namespace

CommandLine ParseCommandLine(std::vector<std::string> parameters) {
  CommandLine commandLine;
  bool listGiven = false;
  bool qualityGiven = false;
  bool fitGiven = false;
  std::size_t first = 0;
  for (; first < parameters.size(); ++first) {
    const std::string_view word = parameters[first];
    if (word.empty() || word.front() != kOptionMark) break;
    // Names, like option letters and file names, match in any case.
    const std::size_t equals = word.find('=');
    const std::string_view name = word.substr(0, equals);
    const std::string key = UpperCase(name);
    const bool hasValue = equals != std::string_view::npos;
    if (key == "--LIST") {
      if (hasValue) Fatal("Option " + Quoted(name) + " takes no value.");
      MarkGiven(listGiven, name);
      commandLine.list = true;
    } else if (key == "--QUALITY") {
      if (!hasValue) {
        Fatal("Option " + Quoted(name) + " needs a value: --quality=classic or --quality=fine.");
      }
      MarkGiven(qualityGiven, name);
      commandLine.quality = ParseQuality(word.substr(equals + 1));
    } else if (key == "--FIT") {
      if (!hasValue) {
        Fatal("Option " + Quoted(name) + " needs a value: --fit=none, contain, cover or fill.");
      }
      MarkGiven(fitGiven, name);
      commandLine.fit = ParseFit(word.substr(equals + 1));
    } else if (key == "--HELP" || key == "--VERSION" || word == "-h") {
      Fatal("Option " + Quoted(word) + " must be the only parameter.");
    } else {
      Fatal("Unknown option " + Quoted(word) +
            "; the options are --list, --quality=classic|fine and "
            "--fit=none|contain|cover|fill.");
    }
  }
  parameters.erase(parameters.begin(), parameters.begin() + static_cast<std::ptrdiff_t>(first));
  commandLine.parameters = std::move(parameters);
  return commandLine;
}

}  // namespace pictorix
