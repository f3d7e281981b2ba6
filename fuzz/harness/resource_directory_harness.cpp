// kv.res as the scan reads it. The model: the header's entry count and
// directory position decide everything; a directory that does not lie
// whole inside the file reads as all-zero entries; the first entry with an
// id answers a lookup; the scan lists by the id ranges and the placeholder
// rule of kv.res.
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "harness_support.h"
#include "resource/resource_reader.h"
#include "support/memory_stream.h"
#include "todo/sources.h"
#include "todo/todo_list.h"
#include "util/fatal.h"

namespace pictorix::fuzz {
namespace {

using Listing = std::vector<std::pair<int, std::string>>;

std::uint32_t GetU32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + i])) << (8 * i);
  }
  return value;
}

std::uint16_t GetU16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                    (static_cast<std::uint8_t>(bytes[at + 1]) << 8));
}

std::vector<DirectoryEntry> ModelDirectory(std::string_view file) {
  if (file.size() < 8) return {};
  const std::uint32_t position = GetU32(file, 2);
  const std::uint16_t count = GetU16(file, 6);
  std::vector<DirectoryEntry> directory(count);
  const std::uint64_t end = std::uint64_t{position} + std::uint64_t{count} * 10;
  // A stream position is signed 32-bit: a directory beyond it is out of reach.
  if (end > file.size() || position > std::numeric_limits<std::int32_t>::max()) return directory;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = position + i * 10;
    directory[i] = DirectoryEntry{GetU16(file, at), GetU32(file, at + 2), GetU32(file, at + 6)};
  }
  return directory;
}

// The pictures of races 1 to 11: race member, fighter.
constexpr std::array<std::pair<int, int>, 11> kRacePictures = {{{22, 34},
                                                                {44, 81},
                                                                {53, 82},
                                                                {70, 82},
                                                                {75, 80},
                                                                {91, 92},
                                                                {95, 96},
                                                                {116, 111},
                                                                {127, 125},
                                                                {139, 130},
                                                                {150, 145}}};

Listing ModelScan(const std::vector<DirectoryEntry>& directory, const ScanSelection& selection) {
  Listing listing;
  std::vector<bool> listed(65536, false);
  // Before the first member 100 the placeholder position is 0xFFFFFFFF, so
  // an entry at that very position counts as a placeholder there too.
  std::uint32_t placeholder = 0xFFFFFFFF;
  for (const DirectoryEntry& entry : directory) {
    const bool isPlaceholder = selection.placeholders && entry.position == placeholder;
    const int id = entry.id;
    int picture = 0;
    if (id == 100) {
      placeholder = entry.position;
    } else if (id >= 201 && id <= 211) {
      if (isPlaceholder || selection.raceMembers) picture = kRacePictures[id - 201].first;
    } else if (id >= 1000 && id <= 1999 && id != 1200) {
      if (isPlaceholder || selection.ships) picture = id - 1000;
    } else if (id >= 4001 && id <= 4011) {
      if (isPlaceholder || selection.fighters) picture = kRacePictures[id - 4001].second;
    }
    if (picture != 0 && !listed[id]) {
      listed[id] = true;
      listing.emplace_back(id, "vpl" + std::to_string(picture) + ".bmp");
    }
  }
  return listing;
}

Listing ListingOf(const TodoList& todo) {
  Listing listing;
  for (const TodoEntry& entry : todo.Entries()) listing.emplace_back(entry.id, entry.fileName);
  return listing;
}

std::string Describe(const Listing& listing) {
  std::string text;
  for (const auto& [id, name] : listing) text += std::to_string(id) + "=" + name + " ";
  return text;
}

// What a read of a member yields: the bytes from its position on, as far
// as the file reaches.
std::string ModelMemberBytes(std::string_view file, std::uint32_t position, std::size_t count) {
  if (position > std::numeric_limits<std::int32_t>::max() || position >= file.size()) return {};
  return std::string(file.substr(position, count));
}

void CheckLookups(ResourceReader& reader, std::string_view file,
                  const std::vector<DirectoryEntry>& directory) {
  // A few ids of the directory, chosen by its own bytes, and one it may lack.
  std::vector<std::uint16_t> ids;
  for (std::size_t i = 0; i < directory.size() && ids.size() < 4; i += 1 + directory.size() / 4) {
    ids.push_back(directory[i].id);
  }
  ids.push_back(0xFFFF);
  for (const std::uint16_t id : ids) {
    const auto first = std::find_if(directory.begin(), directory.end(),
                                    [id](const DirectoryEntry& e) { return e.id == id; });
    const bool found = reader.OpenMember(id);
    Expect(found == (first != directory.end()), "OpenMember finds exactly the listed ids");
    if (!found) continue;
    const std::int64_t size =
        std::min<std::int64_t>(first->length, std::numeric_limits<std::int32_t>::max());
    Expect(reader.GetSize() == size, "GetSize is the first entry's length");
    std::array<char, 64> buffer{};
    const std::uint16_t count = reader.Read(buffer.data(), buffer.size());
    const std::string expected = ModelMemberBytes(file, first->position, buffer.size());
    // A read error of an earlier lookup stays, so a read may yield nothing.
    if (count != 0) {
      Expect(std::string_view(buffer.data(), count) == expected,
             "a member reads from its position on");
    }
  }
}

// The first byte's bits 1, 2, 4 and 8 select as the option letters S, F, P
// and M do.
ScanSelection SelectionFrom(std::uint8_t byte) {
  ScanSelection selection;
  selection.ships = (byte & 1) != 0;
  selection.fighters = (byte & 2) != 0;
  selection.raceMembers = (byte & 4) != 0;
  selection.placeholders = (byte & 8) != 0;
  return selection;
}

}  // namespace

void FuzzResourceDirectory(Bytes data) {
  if (data.empty()) return;
  const ScanSelection selection = SelectionFrom(data[0]);
  const std::string file = AsText(data.subspan(1));
  const std::vector<DirectoryEntry> model = ModelDirectory(file);

  auto reader = ResourceReader::Create(std::make_unique<testing::MemoryStream>(file));
  Expect(reader != nullptr, "the reader is built");
  if (reader->Directory() != model) {
    Mismatch("directory", std::to_string(model.size()) + " entries",
             std::to_string(reader->Directory().size()) + " entries, or other values");
  }
  TodoList todo;
  WalkDirectory(reader->Directory(), selection, todo);
  const Listing expected = ModelScan(model, selection);
  if (ListingOf(todo) != expected) Mismatch("scan", Describe(expected), Describe(ListingOf(todo)));
  CheckLookups(*reader, file, model);
  reader.reset();

  // The same file through the real kv.res path: the file stream and its
  // positions beyond the end of the file.
  const std::string folder = ScratchFolder::Instance().Fresh();
  WriteWholeFile(folder + "kv.res", file);
  TodoList scanned;
  ScanHostResources(folder, selection, scanned);
  if (ListingOf(scanned) != expected) {
    Mismatch("scan of kv.res", Describe(expected), Describe(ListingOf(scanned)));
  }
}

}  // namespace pictorix::fuzz
