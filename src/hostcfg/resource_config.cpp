// kv-res.cfg, Korvath's list of the resource files to load beside kv.res:
// a DOS text of one file name (with an optional comment) or one comment per
// line. The file is rewritten only when the name must be added, with every
// line it had kept as it was.
#include "hostcfg/resource_config.h"

#include <algorithm>
#include <string>
#include <vector>

#include "hostcfg/config_file.h"
#include "platform/process.h"
#include "util/text.h"

namespace pictorix {
namespace {

constexpr char kFirstLine[] = "; Korvath Resource Configuration File";

bool ListsName(const std::vector<std::string>& lines, std::string_view name) {
  for (const std::string& line : lines) {
    if (LineListsName(line, name)) return true;
  }
  return false;
}

}  // namespace

bool LineListsName(std::string_view line, std::string_view name) {
  const std::string key = UpperCase(name);
  std::string text = ShortText(line);
  TrimBlanks(text, TrimBoth);
  return text.size() >= key.size() && UpperCase(text).compare(0, key.size(), key) == 0;
}

bool ResourceConfigCanHold(std::string_view name) {
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte == ' ' || byte == ';' || byte < 0x20 || byte == 0x7F;  // 0x09 (tab) below 0x20
  });
}

PreparedConfigEdit PrepareRegistration(std::string_view hostDirectory, std::string_view name,
                                       std::string_view comment, Warnings& warnings,
                                       const platform::ReplaceTarget* output) {
  const std::string line = std::string(name) + "        ; " + std::string(comment);
  return PrepareConfigEdit(
      hostDirectory, warnings,
      [&](ConfigText& config) {
        // Every line stays, however many there are: each may be another
        // file's registration.
        std::vector<std::string>& lines = config.lines;
        if (lines.empty()) lines.emplace_back(kFirstLine);
        if (ListsName(lines, name)) return ConfigChange::Keep;
        lines.push_back(ShortText(line));
        return ConfigChange::Rewrite;
      },
      output);
}

RegistrationOutcome RegistrationOutcomeOf(ConfigEditOutcome edit) {
  switch (edit) {
    case ConfigEditOutcome::Kept:
      return RegistrationOutcome::AlreadyListed;
    case ConfigEditOutcome::Rewritten:
      return RegistrationOutcome::Added;
    case ConfigEditOutcome::Failed:
      break;
  }
  return RegistrationOutcome::Failed;
}

RegistrationOutcome RegisterResourceFile(std::string_view hostDirectory, std::string_view name,
                                         std::string_view comment, Warnings& warnings) {
  PreparedConfigEdit registration =
      PrepareRegistration(hostDirectory, name, comment, warnings, nullptr);
  {
    const InterruptHold hold;
    registration.PutInPlace();
  }
  return RegistrationOutcomeOf(registration.Finish(warnings));
}

}  // namespace pictorix
