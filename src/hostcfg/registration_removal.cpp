#include "hostcfg/registration_removal.h"

#include <algorithm>

#include "hostcfg/resource_config.h"
#include "util/text.h"

namespace pictorix {
namespace {

constexpr char kEndOfText = 26;  // Ctrl-Z

}  // namespace

bool RegistersName(std::string_view line, std::string_view name) {
  std::size_t start = 0;
  while (start < line.size() && IsBlank(line[start])) ++start;
  std::size_t end = start;
  while (end < line.size() && !IsBlank(line[end]) && line[end] != ';') ++end;
  return !name.empty() && UpperCase(line.substr(start, end - start)) == UpperCase(name);
}

RegistrationRemoval RemoveRegistration(std::string_view content, std::string_view name) {
  RegistrationRemoval result;
  // The client reads nothing after a Ctrl-Z; those bytes stay untouched.
  const std::size_t endOfText = std::min(content.find(kEndOfText), content.size());
  std::size_t at = 0;
  std::size_t kept = 0;
  while (at < endOfText) {
    std::size_t end = content.find_first_of("\r\n", at);
    if (end == std::string_view::npos || end > endOfText) end = endOfText;
    // CR LF, a lone CR or a lone LF ends the line, as the client reads it.
    std::size_t next = end;
    if (next < endOfText && content[next] == '\r') ++next;
    if (next < endOfText && content[next] == '\n' && (next == end || content[end] == '\r')) ++next;
    const std::string_view line = content.substr(at, end - at);
    if (RegistersName(line, name)) {
      ++result.removed;
    } else {
      result.content.append(content.substr(at, next - at));
      ++kept;
      if (LineListsName(line, name)) result.stillListing.push_back({kept, std::string(line)});
    }
    at = next;
  }
  result.content.append(content.substr(endOfText));
  return result;
}

}  // namespace pictorix
