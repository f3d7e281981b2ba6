#include "hostcfg/config_file.h"

#include <cstdint>

#include "platform/files.h"
#include "platform/replace_lock.h"
#include "platform/text_file.h"
#include "stream/error_reason.h"
#include "util/text.h"

namespace pictorix {
namespace {

constexpr char kConfigName[] = "kv-res.cfg";

enum class LoadResult { Loaded, Unreadable, TooLarge };

LoadResult LoadConfig(const std::string& path, ConfigText& config) {
  platform::TextFileReader file;
  switch (file.Open(path)) {
    case platform::TextOpen::Missing:
      return LoadResult::Loaded;  // not made yet: an empty list
    case platform::TextOpen::Unreadable:
      return LoadResult::Unreadable;
    case platform::TextOpen::Opened:
      break;
  }
  if (file.SizeAtOpen() > kMaxResourceConfigSize) return LoadResult::TooLarge;
  while (!file.AtEnd()) config.lines.push_back(file.ReadWholeLine());
  config.afterEndOfText = file.ReadAfterEndOfText();
  // Rewriting a file that broke off while read would drop what followed.
  return file.Failed() ? LoadResult::Unreadable : LoadResult::Loaded;
}

std::string TextOf(const ConfigText& config) {
  std::string text;
  for (const std::string& line : config.lines) {
    text += line;
    text += "\r\n";
  }
  text += config.afterEndOfText;
  return text;
}

ConfigEditOutcome SaveConfig(const std::string& path, const ConfigText& config,
                             Warnings& warnings) {
  // The old file stays as it was until the new text is safely on disk.
  int whyNot = 0;
  switch (platform::ReplaceFileContent(path, TextOf(config), &whyNot)) {
    case platform::ReplaceResult::Ok:
      return ConfigEditOutcome::Rewritten;
    case platform::ReplaceResult::CannotCreate:
      warnings.Warning("Can't create file `kv-res.cfg' (" + DosErrorReason(whyNot) + ").");
      break;
    case platform::ReplaceResult::WriteFailed:
      warnings.Warning("Error writing file `kv-res.cfg' (" + DosErrorReason(whyNot) + ").");
      break;
  }
  return ConfigEditOutcome::Failed;
}

}  // namespace

std::string ResourceConfigPath(std::string_view hostDirectory) {
  return CutTo(std::string(hostDirectory) + kConfigName, kPathStringCapacity);
}

ConfigEditOutcome EditResourceConfig(std::string_view hostDirectory, Warnings& warnings,
                                     const std::function<ConfigChange(ConfigText&)>& edit,
                                     std::chrono::milliseconds lockWait) {
  const std::string path = ResourceConfigPath(hostDirectory);
  // A folder that cannot hold a lock at all (one that does not exist, say)
  // is no place where another run could be editing; the replace reports
  // what goes wrong there.
  platform::ReplaceLock lock;
  if (lock.Acquire(path, lockWait) == platform::LockOutcome::Busy) {
    warnings.Warning("Can't lock file `kv-res.cfg' -- not changed.");
    return ConfigEditOutcome::Failed;
  }
  ConfigText config;
  switch (LoadConfig(path, config)) {
    case LoadResult::Loaded:
      break;
    case LoadResult::Unreadable:
      warnings.Warning("Can't read file `kv-res.cfg' -- not changed.");
      return ConfigEditOutcome::Failed;
    case LoadResult::TooLarge:
      warnings.Warning("`kv-res.cfg' too large to rewrite -- not changed.");
      return ConfigEditOutcome::Failed;
  }
  if (edit(config) == ConfigChange::Keep) return ConfigEditOutcome::Kept;
  return SaveConfig(path, config, warnings);
}

}  // namespace pictorix
