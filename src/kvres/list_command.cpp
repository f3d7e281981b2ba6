// kvres list FILE: the header, then one line per directory entry.
#include <string>

#include "kvres/command_support.h"

namespace pictorix::kvres {
namespace {

// Text wider than the column is never cut; it pushes the rest of its row to the right.
std::string RightAligned(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string Column(std::uint64_t value, std::size_t width) {
  return RightAligned(std::to_string(value), width);
}

}  // namespace

int List(Context& context, const std::string& path) {
  const std::unique_ptr<ResourceFile> file = OpenComplete(context, path);
  if (!file) return kExitProblem;
  const auto& entries = file->Directory();
  context.Line(path + ": complete resource file (signature \"RZ\"), " +
               std::to_string(file->FileSize()) + " bytes, directory at " +
               std::to_string(file->Header().directoryPosition) + ", " +
               std::to_string(entries.size()) + (entries.size() == 1 ? " entry" : " entries"));
  // A complete file may have an empty directory; that is a success, with no table heading.
  if (entries.empty()) return kExitDone;
  // The heading is spaced by hand to match the widths 5, 7, 12 and 12 and the two blanks used for
  // each row below, so both must change together.
  context.Line("entry     id    position      length  member");
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const DirectoryEntry& entry = entries[i];
    const EntryView view = ViewEntry(*file, entry);
    std::string what;
    if (!view.inside) {
      what = "outside the file";
    } else if (!view.readable) {
      what = "cannot be read";
    } else {
      what = KindName(view.picture.kind);
      // Damage only changes the text of the row. List still returns kExitDone for such a file,
      // while check returns kExitProblem.
      if (view.picture.kind && !view.picture.problems.empty()) {
        what += " (damaged, see kvres check)";
      }
    }
    context.Line(Column(i, 5) + Column(entry.id, 7) + Column(entry.position, 12) +
                 Column(entry.length, 12) + "  " + what);
  }
  return kExitDone;
}

}  // namespace pictorix::kvres
