// The pictures the run is to convert: pairs of a picture resource id and the
// BMP file that becomes that picture, in the order they were added. An id is
// listed once; the first addition wins, so an earlier source takes
// precedence over a later one.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pictorix {

struct TodoEntry {
  std::int16_t id = 0;
  std::string fileName;  // relative to the source directory; may be empty
  // The game's picture number n where the name is the game's own
  // "vpl<n>.bmp", as the hull file and the scan of kv.res give it; 0 for a
  // name a control file gives.
  std::int32_t gamePicture = 0;
};

class TodoList {
 public:
  static constexpr std::size_t kMaxEntries = 5400;

  void Clear();
  // Ignores an id already listed; a 5401st distinct id raises the fatal
  // error "Too many files to convert.".
  void Add(std::int16_t id, std::string_view fileName);
  // The same for the game's picture number n, named "vpl<n>.bmp".
  void AddGamePicture(std::int16_t id, std::int32_t number);
  // Entry `index` takes the picture file `fileName` instead.
  void Rename(std::size_t index, std::string_view fileName);

  std::size_t Count() const { return entries_.size(); }
  bool Empty() const { return entries_.empty(); }
  const TodoEntry& operator[](std::size_t index) const { return entries_[index]; }
  const std::vector<TodoEntry>& Entries() const { return entries_; }

 private:
  // One bit per 16-bit id, so the duplicate test does not search the list:
  // sources such as a control file of a million lines stay linear.
  static constexpr std::size_t kIdCount = 65536;
  static std::size_t IdIndex(std::int16_t id) { return static_cast<std::uint16_t>(id); }

  std::vector<TodoEntry> entries_;
  std::bitset<kIdCount> listed_;
};

}  // namespace pictorix
