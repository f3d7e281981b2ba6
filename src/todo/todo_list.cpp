#include "todo/todo_list.h"

#include "todo/picture_ids.h"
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

void TodoList::AddGamePicture(std::int16_t id, std::int32_t number) {
  const std::size_t before = entries_.size();
  Add(id, GamePictureFileName(number));
  if (entries_.size() > before) entries_.back().gamePicture = number;
}

void TodoList::Rename(std::size_t index, std::string_view fileName) {
  entries_.at(index).fileName = ShortText(fileName);
}

}  // namespace pictorix
