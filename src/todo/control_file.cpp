// The control file: a text of lines id "=" file name, with which the user
// names any picture id and the BMP file that is to become it. Lines that
// are empty or begin with ";" or "#" are skipped silently; every other line
// that cannot be used is reported with its number and skipped.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text_file.h"
#include "todo/picture_ids.h"
#include "todo/sources.h"
#include "util/fatal.h"
#include "util/path_limit.h"
#include "util/text.h"

namespace pictorix {
namespace {

constexpr std::int32_t kLowestId = 1;
constexpr std::int32_t kHighestId = 32767;

int DigitValue(char c, int base) {
  int value = -1;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  return value < base ? value : -1;
}

// An optional sign, then decimal digits or "$" and hexadecimal digits, and
// nothing else. A value beyond the id range ends the reading at once, so a
// long run of digits can never wrap around into the range.
std::optional<std::int32_t> ParseId(std::string_view text) {
  std::size_t next = 0;
  bool negative = false;
  if (next < text.size() && (text[next] == '+' || text[next] == '-')) {
    negative = text[next] == '-';
    ++next;
  }
  int base = 10;
  if (next < text.size() && text[next] == '$') {
    base = 16;
    ++next;
  }
  if (next == text.size()) return std::nullopt;
  std::int32_t value = 0;
  for (; next < text.size(); ++next) {
    const int digit = DigitValue(text[next], base);
    if (digit < 0) return std::nullopt;
    value = value * base + digit;
    if (value > kHighestId) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < kLowestId) return std::nullopt;
  return value;
}

}  // namespace

void ReadControlFile(std::string_view name, Warnings& warnings, TodoList& todo) {
  RequireWholePath(name);
  // A device or FIFO is refused as a missing file is: it may never end.
  platform::TextFileReader file;
  if (file.Open(name) != platform::TextOpen::Opened)
    Fatal("Can't open file `" + std::string(name) + "'");

  // Every line counts, comments and empty lines too, so that the numbers in
  // the warnings match what an editor shows.
  std::uint64_t lineNumber = 0;
  while (!file.AtEnd()) {
    ++lineNumber;
    std::string line = file.ReadLine();
    TrimBlanks(line, TrimBoth);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    const std::string illFormed =
        "Line " + std::to_string(lineNumber) + " is ill-formed -- ignored";
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) {
      warnings.Warning(illFormed);
      continue;
    }
    std::string idPart = line.substr(0, equals);
    std::string fileName = line.substr(equals + 1);
    TrimBlanks(idPart, TrimBoth);
    TrimBlanks(fileName, TrimBoth);
    const std::optional<std::int32_t> id = ParseId(idPart);
    if (!id) {
      warnings.Warning(illFormed);
      continue;
    }
    // Another id may be meant, so it is used all the same, after a warning.
    if (!IsGamePictureId(*id)) {
      warnings.Warning("Picture id " + IntToText(*id) + " is out of range -- using anyway");
    }
    todo.Add(static_cast<std::int16_t>(*id), fileName);
  }
}

}  // namespace pictorix
