// The game's hull file "hullspec.dat": fixed records without
// a header, as many as the file size divided by 60; a shorter piece at the
// end is no record.
//
//   offset 0   30 bytes  hull name; characters of code 32 or below at its
//                        end are padding, not part of the name
//   offset 30   2 bytes  picture number, signed 16-bit, little-endian;
//                        0 to 255 names ship picture 1000 + number
//   offset 32  28 bytes  further hull data, not read here
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/files.h"
#include "stream/dos_stream.h"
#include "todo/picture_ids.h"
#include "todo/sources.h"
#include "util/fatal.h"
#include "util/little_endian.h"
#include "util/path_limit.h"
#include "util/text.h"

namespace pictorix {
namespace {

constexpr std::uint16_t kRecordSize = 60;
constexpr std::size_t kNameSize = 30;
constexpr std::size_t kPictureOffset = 30;
constexpr std::int16_t kHighestPicture = 255;

using HullRecord = std::array<unsigned char, kRecordSize>;

std::string HullName(const HullRecord& record) {
  std::string name(record.begin(), record.begin() + kNameSize);
  // Compared as unsigned bytes: letters above 127 belong to the name.
  while (!name.empty() && static_cast<unsigned char>(name.back()) <= 32) name.pop_back();
  return name;
}

std::int16_t PictureNumber(const HullRecord& record) {
  return static_cast<std::int16_t>(LoadU16(record.data() + kPictureOffset));
}

// The size of the file that the stream opened, when it is a regular one.
std::optional<std::int64_t> OpenedRegularFileSize(const DosStream& file) {
  if (file.Status() != StatusOk) return std::nullopt;
  return platform::RegularFileSize(file.Handle());
}

}  // namespace

void ReadHullSpecification(std::string_view name, Warnings& warnings, TodoList& todo) {
  RequireWholePath(name);
  // Only a regular file is read, and only as far as its size at open: a
  // device or FIFO may never end, so it is refused as a missing file is.
  DosStream file(name, kOpenReadOnly);
  std::optional<std::int64_t> size = OpenedRegularFileSize(file);
  if (!size) {
    // The user may have named the directory that holds the file.
    const std::string joined = JoinedPath(name, kHullSpecName);
    RequireWholePath(joined);
    file.Reopen(joined, kOpenReadOnly);
    size = OpenedRegularFileSize(file);
    if (!size) Fatal("Can't open file `" + joined + "'");
  }

  // The end of the file and a read error both end the records.
  HullRecord record{};
  for (std::int64_t records = *size / kRecordSize;
       records > 0 && file.Read(record.data(), kRecordSize) == kRecordSize; --records) {
    const std::int16_t picture = PictureNumber(record);
    if (picture < 0 || picture > kHighestPicture) {
      warnings.Warning("Hull `" + HullName(record) + "' has invalid picture id " +
                       IntToText(picture) + " -- ignored");
      continue;
    }
    todo.AddGamePicture(static_cast<std::int16_t>(kFirstShipId + picture), picture);
  }
}

}  // namespace pictorix
