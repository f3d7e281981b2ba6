/*
 * Takes a name out of the list in kv-res.cfg. The file is read whole, the new content is worked
 * out in memory, and the file is replaced only when something was removed. Each failure ends with
 * a message and kExitProblem, while a name that was not registered still counts as done, so
 * repeating the command does no harm.
 */
#include "kvres/unregister.h"

#include <cstdint>
#include <optional>

#include "hostcfg/registration_removal.h"
#include "kvres/commands.h"
#include "platform/files.h"
#include "util/text.h"

namespace pictorix::kvres {
namespace {

constexpr char kConfigName[] = "kv-res.cfg";

std::string Quoted(const std::string& name) { return "`" + name + "'"; }

int Fail(Console& console, const std::string& text) {
  console.WriteLine("kvres: " + text);
  return kExitProblem;
}

// Separates three results: missing, present but not readable, and read. Both of the first two
// leave `content` without a value, so `missing` has to be tested first.
struct ConfigBytes {
  bool missing = false;
  std::optional<std::string> content;  // none when it cannot be read whole
};

// The whole file as it is on disk.
ConfigBytes ReadConfig(const std::string& path) {
  ConfigBytes result;
  const platform::FileResult open = platform::OpenReadOnly(path);
  if (!open.ok()) {
    result.missing =
        open.dosError == platform::kDosFileNotFound || open.dosError == platform::kDosPathNotFound;
    return result;
  }
  const int handle = static_cast<int>(open.value);
  const platform::FileResult size = platform::SeekFile(handle, 0, platform::SeekOrigin::End);
  // Seeking to the end gave the size; without going back, the read would start at the end of the
  // file.
  const platform::FileResult start = platform::SeekFile(handle, 0, platform::SeekOrigin::Start);
  if (size.ok() && start.ok()) {
    std::string bytes(static_cast<std::size_t>(size.value), '\0');
    const platform::FileResult read = platform::ReadFile(handle, bytes.data(), bytes.size());
    // A short read leaves `content` without a value. Passing on the part that came would let the
    // caller write a shortened list back over the full one.
    if (read.ok() && read.value == size.value) result.content = std::move(bytes);
  }
  platform::CloseFile(handle);
  return result;
}

}  // namespace

int Unregister(Console& console, const std::string& hostDirectory, const std::string& name) {
  std::string path = hostDirectory;
  JoinPath(path, "");
  path += kConfigName;
  // A cut path would name some other file.
  if (path.size() > kPathStringCapacity) {
    return Fail(console, "the path " + Quoted(path) + " is longer than " +
                             std::to_string(kPathStringCapacity) + " characters");
  }
  const ConfigBytes config = ReadConfig(path);
  if (config.missing) return Fail(console, "there is no " + Quoted(path));
  if (!config.content) return Fail(console, "cannot read " + Quoted(path) + " -- not changed");

  const RegistrationRemoval removal = RemoveRegistration(*config.content, name);
  // With nothing removed the replacement is skipped, and the file on disk stays untouched.
  if (removal.removed != 0 &&
      platform::ReplaceFileContent(path, removal.content) != platform::ReplaceResult::Ok) {
    return Fail(console, "cannot replace " + Quoted(path) + " -- not changed");
  }
  console.WriteLine(removal.removed != 0 ? "Removed " + name + " from kv-res.cfg."
                                         : name + " is not registered in kv-res.cfg.");
  // Lines that the removal kept although they begin with the name are reported with their number
  // and text, so the user can edit them by hand.
  for (const RegistrationRemoval::KeptLine& line : removal.stillListing) {
    console.WriteLine("Note: line " + std::to_string(line.number) + " " + Quoted(line.text) +
                      " begins with " + name + ": a run takes it as registering " + name + ".");
  }
  return kExitDone;
}

}  // namespace pictorix::kvres
