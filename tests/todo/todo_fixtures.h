// Small fixtures shared by the tests of the to-do list and its sources.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "resource/resource_format.h"
#include "support/test_support.h"
#include "todo/todo_list.h"

namespace pictorix::testing {

// The to-do list as (id, file name) pairs in list order.
using Listing = std::vector<std::pair<int, std::string>>;

inline Listing Contents(const TodoList& todo) {
  Listing contents;
  for (const TodoEntry& entry : todo.Entries()) contents.emplace_back(entry.id, entry.fileName);
  return contents;
}

// kv.res as the scan reads it: the header and, right after it, the
// directory; the scan never reads member data.
inline std::string ResourceFileWith(const std::vector<DirectoryEntry>& directory) {
  std::string bytes = "RZ";
  PutU32(bytes, kResourceHeaderSize);
  PutU16(bytes, static_cast<std::uint16_t>(directory.size()));
  for (const DirectoryEntry& entry : directory) {
    PutU16(bytes, entry.id);
    PutU32(bytes, entry.position);
    PutU32(bytes, entry.length);
  }
  return bytes;
}

// One 60-byte hull record: the name padded to 30 bytes with `pad`, the
// picture number, and 28 bytes of other hull data.
inline std::string HullRecord(const std::string& name, std::int16_t picture, char pad = ' ') {
  std::string record = name.substr(0, 30);
  record.resize(30, pad);
  PutU16(record, static_cast<std::uint16_t>(picture));
  record += std::string(28, '\x7F');
  return record;
}

}  // namespace pictorix::testing
