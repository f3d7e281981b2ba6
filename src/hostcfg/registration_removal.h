// Taking a registration back out of kv-res.cfg: every line that registers
// the name goes, every other byte of the file stays as it was, line ends
// and whatever follows a Ctrl-Z included.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pictorix {

struct RegistrationRemoval {
  std::string content;  // the file's bytes without the removed lines
  std::size_t removed = 0;
  // Kept lines that only begin with the name ("bmps.resource" for
  // "bmps.res"), numbered from 1 in the new content: a run still takes
  // each of them as listing the name and would not register it again.
  struct KeptLine {
    std::size_t number = 0;
    std::string text;
  };
  std::vector<KeptLine> stillListing;
};

// A line registers `name` when its first word equals the name in any case:
// leading blanks are skipped, and the word ends at a blank, a tab or ";".
bool RegistersName(std::string_view line, std::string_view name);

// Removes every line of `content` (a DOS text: lines end in CR LF, CR or
// LF; a Ctrl-Z ends the text) that registers `name`, the line's end with it.
RegistrationRemoval RemoveRegistration(std::string_view content, std::string_view name);

}  // namespace pictorix
