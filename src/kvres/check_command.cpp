// kvres check FILE: one line per problem of the header, the directory,
// the entries and the framing of every picture member.
#include <string>

#include "kvres/command_support.h"

namespace pictorix::kvres {
namespace {

// The index is the entry's place in the directory, counted from 0. It keeps entries with the same
// id apart, as in "entry 3 (id 20001)".
std::string EntryName(std::size_t index, const DirectoryEntry& entry) {
  return "entry " + std::to_string(index) + " (id " + std::to_string(entry.id) + ")";
}

}  // namespace

int Check(Context& context, const std::string& path) {
  const std::unique_ptr<ResourceFile> file = OpenComplete(context, path);
  if (!file) return kExitProblem;
  const auto& entries = file->Directory();
  std::size_t problems = 0;
  std::size_t pictures = 0;
  const auto report = [&](std::size_t index, const std::string& text) {
    context.Line(path + ": " + EntryName(index, entries[index]) + ": " + text);
    ++problems;
  };
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const DirectoryEntry& entry = entries[i];
    // ViewEntry stops at the first obstacle and leaves the later fields at their defaults, so
    // "inside" has to be tested before "readable", and both before the picture's kind.
    const EntryView view = ViewEntry(*file, entry);
    if (!view.inside) {
      report(i, std::to_string(entry.length) + " bytes at " + std::to_string(entry.position) +
                    " run past the end of the file (" + std::to_string(file->FileSize()) +
                    " bytes)");
    } else if (!view.readable) {
      report(i, "cannot be read");
    } else if (view.picture.kind) {
      // Damaged pictures count too, but the total is printed only when no problem was reported.
      ++pictures;
      for (const std::string& problem : view.picture.problems) report(i, problem);
    }
  }
  // Lines are counted here, not entries: a picture with two faults adds 2.
  if (problems != 0) return kExitProblem;
  context.Line(path + ": no problems (" + std::to_string(entries.size()) + " entries, " +
               std::to_string(pictures) + " pictures)");
  return kExitDone;
}

}  // namespace pictorix::kvres
