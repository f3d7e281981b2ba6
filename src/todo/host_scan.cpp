// The scan of Korvath's main resource file kv.res: its directory tells
// which ship, fighter and race-member pictures the game has, and which of
// them are only the placeholder picture (they share the data of member 100).
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "resource/game_files.h"
#include "resource/resource_reader.h"
#include "stream/dos_stream.h"
#include "todo/picture_ids.h"
#include "todo/sources.h"
#include "util/fatal.h"
#include "util/path_limit.h"
#include "util/text.h"

namespace pictorix {
namespace {

// No data position of a real file reaches this value, so before the first
// member 100 nothing counts as a placeholder.
constexpr std::uint32_t kNoPlaceholder = 0xFFFFFFFF;

struct RacePictures {
  std::uint8_t memberPicture;
  std::uint8_t fighterPicture;
};

// Races 1 to 11. Races 3 and 4 fly the same fighter.
constexpr std::array<RacePictures, 11> kRaceTable = {{{22, 34},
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

}  // namespace

void WalkDirectory(const std::vector<DirectoryEntry>& directory, const ScanSelection& selection,
                   TodoList& todo) {
  const bool ships = selection.ships;
  const bool fighters = selection.fighters;
  const bool members = selection.raceMembers;
  const bool missing = selection.placeholders;

  std::uint32_t placeholderPosition = kNoPlaceholder;
  for (const DirectoryEntry& entry : directory) {
    unsigned picture = 0;
    // Decided before the id is looked at, against the nearest member 100
    // before this entry.
    const bool placeholder = missing && entry.position == placeholderPosition;
    const std::int32_t id = entry.id;
    if (id == kPlaceholderId) {
      placeholderPosition = entry.position;
    } else if (IsRaceMemberId(id)) {
      if (placeholder || members) picture = kRaceTable[id - kFirstRaceMemberId].memberPicture;
    } else if (IsShipId(id)) {
      // Ship picture number 0 is nothing to convert.
      if (placeholder || ships) picture = static_cast<unsigned>(id - kFirstShipId);
    } else if (IsFighterId(id)) {
      if (placeholder || fighters) picture = kRaceTable[id - kFirstFighterId].fighterPicture;
    }
    if (picture != 0) {
      todo.AddGamePicture(static_cast<std::int16_t>(id), static_cast<std::int32_t>(picture));
    }
  }
}

void ScanHostResources(std::string_view hostDirectory, const ScanSelection& selection,
                       TodoList& todo) {
  const std::string directory(hostDirectory);
  const std::string path = directory + kGameResourceName;
  RequireWholePath(path);
  auto file = std::make_unique<DosStream>(path, kOpenReadOnly);
  if (file->Status() != StatusOk) Fatal("Unable to open KV.RES in `" + directory + "'");
  // The reader owns the file from here on and closes it when it goes.
  const std::unique_ptr<ResourceReader> reader = ResourceReader::Create(std::move(file));
  if (!reader) Fatal("Out of memory.");
  WalkDirectory(reader->Directory(), selection, todo);
}

}  // namespace pictorix
