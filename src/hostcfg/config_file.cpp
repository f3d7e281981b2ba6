#include "hostcfg/config_file.h"

#include <cstdint>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/replace_lock.h"
#include "platform/text_file.h"
#include "resource/game_files.h"
#include "stream/error_reason.h"
#include "util/text.h"

namespace pictorix {
namespace {

enum class LoadResult { Loaded, Unreadable, TooLarge };

LoadResult LoadConfig(const platform::ReplaceTarget& target, ConfigText& config) {
  platform::TextFileReader file;
  switch (file.Open(target)) {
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

// A resource file begins with "RZ", or "rz" while it is being made; a
// list of resource files that began so would be one no client could use.
bool IsResourceFile(const ConfigText& config) {
  if (config.lines.empty()) return false;
  const std::string_view first = config.lines.front();
  return first.starts_with("RZ") || first.starts_with("rz");
}

// What kv-res.cfg must never be rewritten as, whatever its links say: a
// warning for it, or none when it is a list that may be rewritten.
std::optional<std::string> Forbidden(const platform::ReplaceTarget& target,
                                     std::string_view hostDirectory,
                                     const platform::ReplaceTarget* output) {
  if (target.IsSameFileAs(std::string(hostDirectory) + kGameResourceName)) {
    return "`kv-res.cfg' leads to the game's kv.res -- not changed.";
  }
  if (output != nullptr && target.IsSameFileAs(*output)) {
    return "`kv-res.cfg' leads to the output file -- not changed.";
  }
  return std::nullopt;
}

}  // namespace

std::string ResourceConfigPath(std::string_view hostDirectory) {
  return CutTo(std::string(hostDirectory) + kResourceConfigName, kPathStringCapacity);
}

PreparedConfigEdit PrepareConfigEdit(std::string_view hostDirectory, Warnings& warnings,
                                     const std::function<ConfigChange(ConfigText&)>& edit,
                                     const platform::ReplaceTarget* output,
                                     std::chrono::milliseconds lockWait) {
  PreparedConfigEdit prepared;
  int whyNot = 0;
  std::optional<platform::ReplaceTarget> target =
      platform::ReplaceTarget::Resolve(ResourceConfigPath(hostDirectory), &whyNot);
  if (!target) {
    warnings.Warning("Can't create file `kv-res.cfg' (" + DosErrorReason(whyNot) + ").");
    return prepared;
  }
  if (const std::optional<std::string> forbidden = Forbidden(*target, hostDirectory, output)) {
    warnings.Warning(*forbidden);
    return prepared;
  }
  // A folder that cannot hold a lock at all is no place where another
  // run could be editing; the replace reports what goes wrong there.
  if (prepared.lock_.Acquire(*target, lockWait) == platform::LockOutcome::Busy) {
    warnings.Warning("Can't lock file `kv-res.cfg' -- not changed.");
    return prepared;
  }
  ConfigText config;
  switch (LoadConfig(*target, config)) {
    case LoadResult::Loaded:
      break;
    case LoadResult::Unreadable:
      warnings.Warning("Can't read file `kv-res.cfg' -- not changed.");
      return prepared;
    case LoadResult::TooLarge:
      warnings.Warning("`kv-res.cfg' too large to rewrite -- not changed.");
      return prepared;
  }
  if (IsResourceFile(config)) {
    warnings.Warning("`kv-res.cfg' is a resource file, not a list of them -- not changed.");
    return prepared;
  }
  if (edit(config) == ConfigChange::Keep) {
    prepared.outcome_ = ConfigEditOutcome::Kept;
    return prepared;
  }
  // The old file stays as it was until the new text is safely on disk.
  platform::ReplaceResult result = platform::ReplaceResult::Ok;
  prepared.pending_ =
      platform::PrepareFileContent(std::move(*target), TextOf(config), result, &whyNot);
  switch (result) {
    case platform::ReplaceResult::Ok:
      prepared.outcome_ = ConfigEditOutcome::Rewritten;
      break;
    case platform::ReplaceResult::CannotCreate:
      warnings.Warning("Can't create file `kv-res.cfg' (" + DosErrorReason(whyNot) + ").");
      break;
    case platform::ReplaceResult::WriteFailed:
      warnings.Warning("Error writing file `kv-res.cfg' (" + DosErrorReason(whyNot) + ").");
      break;
  }
  return prepared;
}

void PreparedConfigEdit::PutInPlace() {
  if (outcome_ == ConfigEditOutcome::Rewritten && pending_) {
    placed_ = pending_->PutInPlace(&whyNot_);
  }
}

ConfigEditOutcome PreparedConfigEdit::Finish(Warnings& warnings) {
  if (outcome_ == ConfigEditOutcome::Rewritten && !placed_) {
    warnings.Warning("Error writing file `kv-res.cfg' (" + DosErrorReason(whyNot_) + ").");
    outcome_ = ConfigEditOutcome::Failed;
  }
  pending_.reset();
  lock_.Release();
  return outcome_;
}

ConfigEditOutcome EditResourceConfig(std::string_view hostDirectory, Warnings& warnings,
                                     const std::function<ConfigChange(ConfigText&)>& edit,
                                     std::chrono::milliseconds lockWait) {
  PreparedConfigEdit prepared = PrepareConfigEdit(hostDirectory, warnings, edit, nullptr, lockWait);
  {
    const InterruptHold hold;
    prepared.PutInPlace();
  }
  return prepared.Finish(warnings);
}

}  // namespace pictorix
