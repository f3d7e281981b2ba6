// The control file: DOS text lines "id = file name". A line that is empty
// or a comment (";" or "#") after trimming NUL, TAB and space is skipped;
// every other line needs an "=", an id of an optional sign and decimal
// digits or "$" and hexadecimal digits, from 1 to 32767. Ids outside
// Korvath's picture ranges are used after a warning; the first line of an
// id wins; a 5401st distinct id ends the run.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/dialogue.h"
#include "harness_support.h"
#include "todo/sources.h"
#include "todo/todo_list.h"
#include "util/fatal.h"

namespace pictorix::fuzz {
namespace {

bool IsBlankByte(char c) { return c == '\0' || c == '\t' || c == ' '; }

std::string Trimmed(std::string_view text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && IsBlankByte(text[first])) ++first;
  while (last > first && IsBlankByte(text[last - 1])) --last;
  return std::string(text.substr(first, last - first));
}

std::optional<long> ModelId(std::string_view text) {
  std::size_t at = 0;
  long sign = 1;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    if (text[at] == '-') sign = -1;
    ++at;
  }
  int base = 10;
  if (at < text.size() && text[at] == '$') {
    base = 16;
    ++at;
  }
  if (at == text.size()) return std::nullopt;
  long value = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    // Saturated: the exact size of a long run of digits does not matter.
    value = std::min(value * base + digit, 1000000L);
  }
  value *= sign;
  if (value < 1 || value > 32767) return std::nullopt;
  return value;
}

bool IsPictureId(long id) {
  return id == 100 || (id >= 201 && id <= 211) || id == 303 || id == 306 ||
         (id >= 1000 && id <= 1999) || (id >= 3000 && id <= 3100) || (id >= 4001 && id <= 4011) ||
         (id >= 4600 && id <= 4899);
}

struct ControlModel {
  std::vector<std::pair<int, std::string>> listing;
  std::string warnings;
  bool tooMany = false;
};

ControlModel ModelControlFile(std::string_view file) {
  ControlModel model;
  std::vector<bool> listed(32768, false);
  std::size_t number = 0;
  for (const std::string& raw : DosTextLines(file)) {
    ++number;
    const std::string line = Trimmed(raw);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    const std::string illFormed =
        "PICTORIX: warning: Line " + std::to_string(number) + " is ill-formed -- ignored\n";
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) {
      model.warnings += illFormed;
      continue;
    }
    const std::optional<long> id = ModelId(Trimmed(std::string_view(line).substr(0, equals)));
    if (!id) {
      model.warnings += illFormed;
      continue;
    }
    if (!IsPictureId(*id)) {
      model.warnings += "PICTORIX: warning: Picture id " + std::to_string(*id) +
                        " is out of range -- using anyway\n";
    }
    if (listed[*id]) continue;
    if (model.listing.size() == TodoList::kMaxEntries) {
      model.tooMany = true;
      return model;
    }
    listed[*id] = true;
    model.listing.emplace_back(*id, Trimmed(std::string_view(line).substr(equals + 1)));
  }
  return model;
}

}  // namespace

void FuzzControlFile(Bytes data) {
  const std::string file = AsText(data);
  const std::string folder = ScratchFolder::Instance().Fresh();
  WriteWholeFile(folder + "pictorix.ctl", file);

  RecordingConsole console;
  Dialogue warnings(console, {});
  TodoList todo;
  bool tooMany = false;
  try {
    ReadControlFile(folder + "pictorix.ctl", warnings, todo);
  } catch (const FatalError& error) {
    Expect(std::string_view(error.what()) == "Too many files to convert.",
           "the only fatal error of a readable control file is a full list");
    tooMany = true;
  }

  const ControlModel model = ModelControlFile(file);
  Expect(tooMany == model.tooMany, "the list is full exactly at the 5401st distinct id");
  std::vector<std::pair<int, std::string>> listing;
  for (const TodoEntry& entry : todo.Entries()) listing.emplace_back(entry.id, entry.fileName);
  Expect(listing == model.listing, "listed ids and names in line order");
  if (console.Output() != model.warnings) Mismatch("warnings", model.warnings, console.Output());
}

}  // namespace pictorix::fuzz
