#include <cstdint>
#include <optional>

#include "hostcfg/registration_removal.h"
#include "kvres/command_support.h"
#include "platform/files.h"
#include "platform/replace_lock.h"
#include "resource/game_files.h"
#include "util/text.h"

namespace pictorix::kvres {
namespace {

enum class ConfigRead { Read, Missing, Unreadable, TooLarge };

// The whole file as it is on disk; only a regular file, read up to its size
// at open, so that a device or an endless file cannot hold kvres.
ConfigRead ReadConfig(const std::string& path, std::string& content) {
  const platform::FileResult open = platform::OpenReadOnly(path);
  if (!open.ok()) {
    return open.dosError == platform::kDosFileNotFound ||
                   open.dosError == platform::kDosPathNotFound
               ? ConfigRead::Missing
               : ConfigRead::Unreadable;
  }
  const int handle = static_cast<int>(open.value);
  ConfigRead result = ConfigRead::Unreadable;
  const std::optional<std::int64_t> size = platform::RegularFileSize(handle);
  if (size && *size > kMaxResourceConfigSize) {
    result = ConfigRead::TooLarge;
  } else if (size) {
    content.assign(static_cast<std::size_t>(*size), '\0');
    const platform::FileResult read = platform::ReadFile(handle, content.data(), content.size());
    if (read.ok() && read.value == *size) result = ConfigRead::Read;
  }
  platform::CloseFile(handle);
  return result;
}

}  // namespace

int Unregister(Context& context, const std::string& hostDirectory, const std::string& name,
               std::chrono::milliseconds lockWait) {
  std::string path = hostDirectory;
  JoinPath(path, "");
  path += kResourceConfigName;
  // A cut path would name some other file.
  if (path.size() > kPathStringCapacity) {
    return context.Fail("the path " + Quoted(path) + " is longer than " +
                        std::to_string(kPathStringCapacity) + " characters");
  }
  // Held over the read and the replace, so that a run registering its file
  // at the same moment cannot lose its line or bring this one back.
  platform::ReplaceLock lock;
  if (lock.Acquire(path, lockWait) == platform::LockOutcome::Busy) {
    return context.Fail(Quoted(path) + " is being changed by another program -- not changed");
  }
  std::string content;
  switch (ReadConfig(path, content)) {
    case ConfigRead::Read:
      break;
    case ConfigRead::Missing:
      return context.Fail("there is no " + Quoted(path));
    case ConfigRead::Unreadable:
      return context.Fail("cannot read " + Quoted(path) + " -- not changed");
    case ConfigRead::TooLarge:
      return context.Fail(Quoted(path) +
                          " is too large to be a list of resource files -- not changed");
  }
  const RegistrationRemoval removal = RemoveRegistration(content, name);
  if (removal.removed != 0 &&
      platform::ReplaceFileContent(path, removal.content) != platform::ReplaceResult::Ok) {
    return context.Fail("cannot replace " + Quoted(path) + " -- not changed");
  }
  context.Line(removal.removed != 0 ? "Removed " + name + " from kv-res.cfg."
                                    : name + " is not registered in kv-res.cfg.");
  for (const RegistrationRemoval::KeptLine& line : removal.stillListing) {
    context.Line("Note: line " + std::to_string(line.number) + " " + Quoted(line.text) +
                 " begins with " + name + ": a run takes it as registering " + name + ".");
  }
  return kExitDone;
}

}  // namespace pictorix::kvres
