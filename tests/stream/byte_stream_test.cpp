/*
 * Compares two streams over the same bytes, one read by copying with ReadExact and one in place
 * with ReadInPlace. Both get the same prior error and the same Seek, then must agree on bytes,
 * status, error info and position, and on one further Read.
 */
#include "stream/byte_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace pictorix {
namespace {

std::vector<std::uint8_t> Numbered(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  // The step 7 is odd, so the values repeat after 256 bytes and not sooner; a view that starts at
  // a wrong offset shows other bytes.
  for (std::size_t k = 0; k < size; ++k) bytes[k] = static_cast<std::uint8_t>(k * 7 + 1);
  return bytes;
}

struct InPlaceCase {
  std::size_t size;
  std::int32_t position;
  std::uint16_t count;
  bool errorBefore;
};

// Reading in place stands for Seek and ReadExact into a buffer: the same
// bytes (an empty span where ReadExact gives zeros), the same error, the
// same position, so that a later read goes on the same way.
TEST(ByteStreamInPlace, GivesWhatReadExactGivesAndLeavesTheSameState) {
  // At position 10 of 100 bytes 90 remain, so a count of 90 is the largest that fits and 91 the
  // smallest that does not.
  const InPlaceCase cases[] = {
      {100, 0, 100, false}, {100, 10, 90, false}, {100, 10, 91, false}, {100, 99, 1, false},
      {100, 100, 1, false}, {100, 150, 5, false}, {100, 150, 0, false}, {100, 100, 0, false},
      {0, 0, 0, false},     {0, 0, 3, false},     {100, 10, 5, true},   {100, -4, 8, false},
  };
  for (const InPlaceCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "size " << c.size << ", at " << c.position << ", count "
                                      << c.count << (c.errorBefore ? ", after an error" : ""));
    const std::vector<std::uint8_t> bytes = Numbered(c.size);
    ByteStream copied(bytes);
    ByteStream inPlace(bytes);
    if (c.errorBefore) {
      copied.Error(SeekError, 3);
      inPlace.Error(SeekError, 3);
    }
    copied.Seek(c.position);
    inPlace.Seek(c.position);
    // The filler is not zero, so the zeros expected after a failed read must come from ReadExact.
    std::vector<std::uint8_t> buffer(c.count, 0xCD);
    copied.ReadExact(buffer.data(), c.count);
    const std::span<const std::uint8_t> view = inPlace.ReadInPlace(c.count);

    const bool whole = view.size() == c.count;
    if (whole && c.count > 0) {
      EXPECT_EQ(std::memcmp(view.data(), buffer.data(), c.count), 0);
      // The span must lie inside the original bytes, which shows that it is no copy.
      EXPECT_GE(view.data(), bytes.data());
      EXPECT_LE(view.data() + view.size(), bytes.data() + bytes.size());
    }
    if (!whole) {
      EXPECT_EQ(buffer, std::vector<std::uint8_t>(c.count, 0));
    }
    EXPECT_EQ(inPlace.Status(), copied.Status());
    EXPECT_EQ(inPlace.ErrorInfo(), copied.ErrorInfo());
    EXPECT_EQ(inPlace.GetPos(), copied.GetPos());
    std::uint8_t next = 0xCD;
    std::uint8_t nextInPlace = 0xCD;
    EXPECT_EQ(inPlace.Read(&nextInPlace, 1), copied.Read(&next, 1));
    EXPECT_EQ(nextInPlace, next);
  }
}

}  // namespace
}  // namespace pictorix
