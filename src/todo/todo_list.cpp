#include "todo/todo_list.h"

#include <algorithm>

#include "util/fatal.h"
#include "util/text.h"

namespace pictorix {

void TodoList::Clear() { entries_.clear(); }

void TodoList::Add(std::int16_t id, std::string_view fileName) {
  // The duplicate test comes first, so a repeated id is ignored even when
  // the list is full.
  const bool listed = std::any_of(entries_.begin(), entries_.end(),
                                  [id](const TodoEntry& entry) { return entry.id == id; });
  if (listed) return;
  if (entries_.size() >= kMaxEntries) Fatal("Too many files to convert.");
  entries_.push_back(TodoEntry{id, ShortText(fileName)});
}

}  // namespace pictorix
