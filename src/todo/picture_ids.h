// The picture ids of the Korvath game, as kv.res numbers its members, and
// the names of the BMP files that become them. The control-file reader, the
// scan of kv.res and the hull-file reader all go by these.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace pictorix {

// The picture the game shows where it lacks one of its own.
inline constexpr std::int32_t kPlaceholderId = 100;
// Race members ("people") and fighters: one picture per race, races 1 to 11.
inline constexpr std::int32_t kFirstRaceMemberId = 201;
inline constexpr std::int32_t kLastRaceMemberId = 211;
inline constexpr std::int32_t kFirstFighterId = 4001;
inline constexpr std::int32_t kLastFighterId = 4011;
// Ship picture number n is id 1000 + n; 1200 lies inside the range but is no
// ship.
inline constexpr std::int32_t kFirstShipId = 1000;
inline constexpr std::int32_t kLastShipId = 1999;
inline constexpr std::int32_t kNotAShipId = 1200;

struct IdRange {
  std::int32_t low;
  std::int32_t high;
  constexpr bool Contains(std::int32_t id) const { return id >= low && id <= high; }
};

// Every id the game uses for a picture: the placeholder, race members, two
// single pictures, ships, 3000-3100, fighters and 4600-4899.
inline constexpr std::array<IdRange, 8> kGamePictureIds = {{{kPlaceholderId, kPlaceholderId},
                                                            {kFirstRaceMemberId, kLastRaceMemberId},
                                                            {303, 303},
                                                            {306, 306},
                                                            {kFirstShipId, kLastShipId},
                                                            {3000, 3100},
                                                            {kFirstFighterId, kLastFighterId},
                                                            {4600, 4899}}};

constexpr bool IsGamePictureId(std::int32_t id) {
  for (const IdRange& range : kGamePictureIds) {
    if (range.Contains(id)) return true;
  }
  return false;
}

constexpr bool IsShipId(std::int32_t id) {
  return id >= kFirstShipId && id <= kLastShipId && id != kNotAShipId;
}
constexpr bool IsRaceMemberId(std::int32_t id) {
  return id >= kFirstRaceMemberId && id <= kLastRaceMemberId;
}
constexpr bool IsFighterId(std::int32_t id) {
  return id >= kFirstFighterId && id <= kLastFighterId;
}

// The BMP file of the game's picture number n, as the game's own pictures
// are named: "vpl<n>.bmp".
std::string GamePictureFileName(std::int32_t number);

// The other names a player may save picture n under, in the order they
// are taken where "vpl<n>.bmp" is missing: "vpl<n>.png", "vpl<n>.jpg",
// "vpl<n>.jpeg".
std::array<std::string, 3> SavedPictureFileNames(std::int32_t number);

}  // namespace pictorix
