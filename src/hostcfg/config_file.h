// kv-res.cfg as one edit: locked against every other run that edits it,
// read whole, changed, and replaced in one step, so that whatever an edit
// does not change comes back exactly as it was, and a run that ends at any
// moment leaves either the old file or the new one.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/warnings.h"
#include "platform/files.h"
#include "platform/replace_lock.h"

namespace pictorix {

// The file as it stands, nothing of it dropped.
struct ConfigText {
  // Every line before the end of the text, whole however long, without its
  // line end. The client reads only the first 255 characters of each.
  std::vector<std::string> lines;
  // The Ctrl-Z that ended the text and every byte after it, as they were.
  std::string afterEndOfText;
};

// What an edit asks for once it has looked at (and maybe changed) the text.
enum class ConfigChange { Keep, Rewrite };

// How an edit ended. Failed: the file could not be locked, read whole or
// replaced, or is no list of resource files; a warning has said so, and
// the file is as it was.
enum class ConfigEditOutcome { Kept, Rewritten, Failed };

// Far beyond any list of resource files; a larger file is not something
// to hold in memory and write back, so it is left alone.
inline constexpr std::int64_t kMaxResourceConfigSize = std::int64_t{16} << 20;

// How long an edit waits for another run to finish its own.
inline constexpr std::chrono::milliseconds kConfigLockWait{5000};

// hostDirectory + "kv-res.cfg", as the file services take it.
std::string ResourceConfigPath(std::string_view hostDirectory);

// An edit of kv-res.cfg made ready but not yet in place: the lock is held,
// the file read, the edit made and the new text written and flushed to a
// temporary file beside the file it replaces. Nothing of kv-res.cfg has
// changed before PutInPlace, so a run that ends meanwhile (an interrupt, a
// fatal error) leaves it as it was.
class PreparedConfigEdit {
 public:
  // Kept: nothing to write. Rewritten: the new text is ready to be put in
  // place. Failed: a warning has said why, and nothing will change.
  ConfigEditOutcome Outcome() const { return outcome_; }
  // The rename alone, short enough for the caller's InterruptHold, which
  // may put another file in place with it. Nothing unless a text is ready.
  void PutInPlace();
  // How the edit ended, once PutInPlace has run (or not): a rename that
  // failed is warned about here. Lets go of the lock.
  ConfigEditOutcome Finish(Warnings& warnings);

 private:
  friend PreparedConfigEdit PrepareConfigEdit(std::string_view, Warnings&,
                                              const std::function<ConfigChange(ConfigText&)>&,
                                              const platform::ReplaceTarget*,
                                              std::chrono::milliseconds);
  ConfigEditOutcome outcome_ = ConfigEditOutcome::Failed;
  platform::ReplaceLock lock_;
  std::unique_ptr<platform::PendingFile> pending_;
  bool placed_ = false;
  int whyNot_ = 0;
};

// Takes the lock on hostDirectory's kv-res.cfg, reads it (a missing file
// is an empty text), gives it to `edit`, and when the edit asks for it
// prepares it to be written back with CR LF line ends and the text after a
// Ctrl-Z as it was. kv-res.cfg is resolved once, links followed, and the
// lock, the read and the replace all go to the file at the end: the file
// of a shared installation, say. That file must be a list of resource
// files: when it is the game's kv.res, the file `output` (the run's
// output, which kv-res.cfg must not be either, under any link), or any
// other resource file, the edit warns and Fails, and so it does whenever
// the file cannot be locked, read whole or made anew.
PreparedConfigEdit PrepareConfigEdit(std::string_view hostDirectory, Warnings& warnings,
                                     const std::function<ConfigChange(ConfigText&)>& edit,
                                     const platform::ReplaceTarget* output = nullptr,
                                     std::chrono::milliseconds lockWait = kConfigLockWait);

// The whole edit at once: prepared, put in place and finished.
ConfigEditOutcome EditResourceConfig(std::string_view hostDirectory, Warnings& warnings,
                                     const std::function<ConfigChange(ConfigText&)>& edit,
                                     std::chrono::milliseconds lockWait = kConfigLockWait);

}  // namespace pictorix
