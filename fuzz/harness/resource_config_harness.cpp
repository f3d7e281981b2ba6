// kv-res.cfg: every line as read counts, however many; a line whose first 255
// characters, blanks at their start ignored, begin with the name in any
// case (a to z folded) lists it, and the file is then left as it was.
// Otherwise the file is written anew: those lines whole (or, for an empty
// file, the comment line that starts a new one), then "name        ;
// comment", every line ending in CR LF, then the Ctrl-Z that ended the
// text and everything after it as it was. A text that begins as a
// resource file does ("RZ" or "rz") is warned about and left as it was,
// and the registration has failed. A second registration of the same name
// changes nothing more.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "console/dialogue.h"
#include "harness_support.h"
#include "hostcfg/resource_config.h"

namespace pictorix::fuzz {
namespace {

constexpr char kComment[] = "Pictures converted with PICTORIX.EXE";
constexpr std::size_t kMaxNameLength = 12;

char Capital(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool ListsName(const std::vector<std::string>& lines, std::string_view name) {
  for (const std::string& whole : lines) {
    const std::string line = whole.substr(0, 255);  // what the client reads of it
    std::size_t first = 0;
    std::size_t last = line.size();
    while (first < last && (line[first] == '\0' || line[first] == '\t' || line[first] == ' ')) {
      ++first;
    }
    while (last > first &&
           (line[last - 1] == '\0' || line[last - 1] == '\t' || line[last - 1] == ' ')) {
      --last;
    }
    if (last - first < name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) {
      same = Capital(line[first + i]) == Capital(name[i]);
    }
    if (same) return true;
  }
  return false;
}

constexpr char kResourceFileWarning[] =
    "PICTORIX: warning: `kv-res.cfg' is a resource file, not a list of them -- not changed.\n";

// A text whose first line begins as a resource file's header does ("RZ",
// or "rz" while it is made) is no list: it is never rewritten.
bool IsResourceFile(const std::vector<std::string>& lines) {
  return !lines.empty() && (lines.front().starts_with("RZ") || lines.front().starts_with("rz"));
}

// What the model expects of registering `name`: the file afterwards
// (nullopt: no file), the warnings (none however long the text is, one for
// a resource file, which stays as it was) and the outcome. Even a file
// that does not exist yet may "list" the name: a name that begins like the
// comment line that a new file would start with.
struct ExpectedRegistration {
  std::optional<std::string> file;
  std::string warnings;
  RegistrationOutcome outcome = RegistrationOutcome::Added;
};

ExpectedRegistration ModelRegistration(const std::string& before, std::string_view name,
                                       bool exists) {
  std::vector<std::string> lines =
      exists ? DosTextLines(before, std::string::npos) : std::vector<std::string>{};
  if (IsResourceFile(lines)) return {before, kResourceFileWarning, RegistrationOutcome::Failed};
  if (lines.empty()) lines.emplace_back("; Korvath Resource Configuration File");
  if (ListsName(lines, name)) {
    return {exists ? std::optional<std::string>(before) : std::nullopt, "",
            RegistrationOutcome::AlreadyListed};
  }
  lines.push_back((std::string(name) + "        ; " + kComment).substr(0, 255));
  std::string after;
  for (const std::string& line : lines) after += line + "\r\n";
  if (exists) after += AfterEndOfText(before);
  return {after, "", RegistrationOutcome::Added};
}

// A name as a command line can give it: no blanks or control characters.
bool UsableName(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    if (static_cast<unsigned char>(c) <= 32) return false;
  }
  return true;
}

}  // namespace

void FuzzResourceConfig(Bytes data) {
  if (data.empty()) return;
  const std::size_t nameLength =
      std::min<std::size_t>(data[0] % (kMaxNameLength + 1), data.size() - 1);
  const std::string name = AsText(data.subspan(1, nameLength));
  if (!UsableName(name)) return;
  const std::string before = AsText(data.subspan(1 + nameLength));
  // An odd first byte: no kv-res.cfg yet, the rest is ignored.
  const bool exists = data[0] % 2 == 0;

  const std::string folder = ScratchFolder::Instance().Fresh();
  const std::filesystem::path config = std::filesystem::path(folder) / "kv-res.cfg";
  if (exists) WriteWholeFile(config, before);

  RecordingConsole console;
  Dialogue dialogue(console, {});
  const RegistrationOutcome outcome = RegisterResourceFile(folder, name, kComment, dialogue);

  const ExpectedRegistration expected = ModelRegistration(before, name, exists);
  if (console.Output() != expected.warnings) {
    Mismatch("warnings", expected.warnings, console.Output());
  }
  Expect(outcome == expected.outcome, "the registration ends as added, already listed or failed");
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator(ScratchFolder::Instance().path())) {
    ++files;
  }
  if (!expected.file) {
    Expect(files == 0, "no kv-res.cfg is made when the name counts as listed");
    return;
  }
  Expect(files == 1, "no temporary file is left beside kv-res.cfg");
  const std::string after = ReadWholeFile(config);
  if (after != *expected.file) Mismatch("kv-res.cfg after the registration", *expected.file, after);
  if (outcome == RegistrationOutcome::Failed) return;

  console.Clear();
  const RegistrationOutcome again = RegisterResourceFile(folder, name, kComment, dialogue);
  Expect(ReadWholeFile(config) == after && again == RegistrationOutcome::AlreadyListed &&
             console.Output().empty() && ModelRegistration(after, name, true).file == after,
         "a second registration of the same name changes nothing");
}

}  // namespace pictorix::fuzz
