#include "todo/todo_list.h"

#include "util/fatal.h"
#include "util/text.h"

namespace pictorix {

void TodoList::Clear() {
  entries_.clear();
  listed_.reset();
}

void TodoList::Add(std::int16_t id, std::string_view fileName) {
  // The duplicate test comes first, so a repeated id is ignored even when
  // the list is full.
  if (listed_.test(IdIndex(id))) return;
  // 5400 entries is the limit the converter has always had (its table once
  // grew by 100 slots up to 5461), so a list refused then is refused now.
  if (entries_.size() >= kMaxEntries) Fatal("Too many files to convert.");
  entries_.push_back(TodoEntry{id, ShortText(fileName)});
  listed_.set(IdIndex(id));
}

}  // namespace pictorix
