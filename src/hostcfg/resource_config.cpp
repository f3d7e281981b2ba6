// kv-res.cfg, Korvath's list of the resource files to load beside kv.res:
// a DOS text of one file name (with an optional comment) or one comment per
// line. The file is read whole, and rewritten only when the name must be
// added, with every line it had kept as it was.
#include "hostcfg/resource_config.h"

#include <cstddef>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text_file.h"
#include "util/text.h"

namespace pictorix {
namespace {

constexpr char kConfigName[] = "kv-res.cfg";
constexpr char kFirstLine[] = "; Korvath Resource Configuration File";
// The client's table of lines; a longer file is cut to it.
constexpr std::size_t kMaxConfigLines = 200;

struct ConfigLines {
  std::vector<std::string> lines;
  bool readFailed = false;  // the file broke off while it was read
};

ConfigLines LoadConfigLines(const std::string& path, Warnings& warnings) {
  ConfigLines config;
  std::vector<std::string>& lines = config.lines;
  platform::TextFileReader file;
  // A file that cannot be opened, normally one that does not exist yet, is
  // an empty list.
  if (!file.Open(path)) return config;
  std::size_t count = 0;
  while (!file.AtEnd()) {
    std::string line = file.ReadLine();
    ++count;
    if (count <= kMaxConfigLines) lines.push_back(std::move(line));
  }
  config.readFailed = file.Failed();
  if (count > kMaxConfigLines) warnings.Warning("`kv-res.cfg' too long, truncating it.");
  return config;
}

// The file lists the name when a line, blanks at its start ignored, begins
// with it in any case; "bmps.res ; mine" and "bmps.resource" both do.
bool ListsName(const std::vector<std::string>& lines, std::string_view name) {
  const std::string key = UpperCase(name);
  for (const std::string& line : lines) {
    std::string text = line;
    TrimBlanks(text, TrimBoth);
    if (text.size() >= key.size() && UpperCase(text).compare(0, key.size(), key) == 0) {
      return true;
    }
  }
  return false;
}

void SaveConfigLines(const std::string& path, const std::vector<std::string>& lines,
                     Warnings& warnings) {
  std::string content;
  for (const std::string& line : lines) {
    content += line;
    content += "\r\n";
  }
  // The old file stays as it was until the new text is safely on disk.
  switch (platform::ReplaceFileContent(path, content)) {
    case platform::ReplaceResult::Ok:
      break;
    case platform::ReplaceResult::CannotCreate:
      warnings.Warning("Can't create file `kv-res.cfg'.");
      break;
    case platform::ReplaceResult::WriteFailed:
      warnings.Warning("Error writing file `kv-res.cfg'.");
      break;
  }
}

}  // namespace

void RegisterResourceFile(std::string_view hostDirectory, std::string_view name,
                          std::string_view comment, Warnings& warnings) {
  const std::string path = CutTo(std::string(hostDirectory) + kConfigName, kPathStringCapacity);
  ConfigLines config = LoadConfigLines(path, warnings);
  // Rewriting a file that could not be read to its end would drop the
  // player's lines after the failure.
  if (config.readFailed) {
    warnings.Warning("Can't read file `kv-res.cfg' -- not changed.");
    return;
  }
  std::vector<std::string>& lines = config.lines;
  if (lines.empty()) lines.emplace_back(kFirstLine);
  if (ListsName(lines, name)) return;
  lines.push_back(ShortText(std::string(name) + "        ; " + std::string(comment)));
  SaveConfigLines(path, lines, warnings);
}

}  // namespace pictorix
