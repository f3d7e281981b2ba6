// The decode budget: claims granted while they fit, waited for in the
// order they were made, given back with their share; and the PNG claim
// against what the decoder really holds.
#include "picture/input/decode_budget.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "picture/bmp_fixtures.h"
#include "picture/input/png_input.h"
#include "picture/input/stb_codecs.h"

namespace pictorix {
namespace {

// Until `count` claims are waiting: a claim that blocks shows here, so no
// test has to guess how long to wait for it.
void AwaitWaiting(const DecodeBudget& budget, std::size_t count) {
  while (budget.Waiting() != count) std::this_thread::yield();
}

TEST(DecodeBudget, ClaimsThatFitAreGrantedAtOnceAndGivenBack) {
  DecodeBudget budget(100);
  {
    const DecodeBudget::Share a = budget.Claim(60);
    const DecodeBudget::Share b = budget.Claim(40);
    EXPECT_EQ(budget.InUse(), 100u);
  }
  EXPECT_EQ(budget.InUse(), 0u);
}

TEST(DecodeBudget, AClaimThatDoesNotFitWaitsForAShareToComeBack) {
  DecodeBudget budget(100);
  std::optional<DecodeBudget::Share> held(budget.Claim(70));
  bool granted = false;
  std::thread claimer([&] {
    const DecodeBudget::Share share = budget.Claim(50);
    granted = true;
  });
  AwaitWaiting(budget, 1);
  EXPECT_EQ(budget.InUse(), 70u);
  held.reset();
  claimer.join();
  EXPECT_TRUE(granted);
  EXPECT_EQ(budget.InUse(), 0u);
}

// A small claim made after a large waiting one waits behind it, although
// it would fit: the large one is not passed over for ever. The two do not
// fit together, so the small one cannot be granted beside the large one
// and race it to the record of the order.
TEST(DecodeBudget, ClaimsAreGrantedInTheOrderTheyAreMade) {
  DecodeBudget budget(100);
  std::optional<DecodeBudget::Share> held(budget.Claim(60));
  std::string order;
  std::mutex orderMutex;
  const auto claim = [&](std::uint64_t bytes, char name) {
    const DecodeBudget::Share share = budget.Claim(bytes);
    const std::lock_guard<std::mutex> lock(orderMutex);
    order += name;
  };
  std::thread large(claim, 90, 'L');
  AwaitWaiting(budget, 1);
  std::thread small(claim, 20, 's');
  AwaitWaiting(budget, 2);
  EXPECT_EQ(budget.InUse(), 60u) << "the small claim has not gone ahead";
  held.reset();
  large.join();
  small.join();
  EXPECT_EQ(order, "Ls");
}

// A claim above the whole budget is held at the budget: it runs alone.
TEST(DecodeBudget, AClaimAboveTheBudgetTakesAllOfIt) {
  DecodeBudget budget(100);
  {
    const DecodeBudget::Share all = budget.Claim(1000);
    EXPECT_EQ(all.Bytes(), 100u);
    EXPECT_EQ(budget.InUse(), 100u);
  }
  std::optional<DecodeBudget::Share> small(budget.Claim(1));
  std::thread large([&] { const DecodeBudget::Share share = budget.Claim(5000); });
  AwaitWaiting(budget, 1);
  small.reset();
  large.join();
  EXPECT_EQ(budget.InUse(), 0u);
}

// ---- the PNG claim

std::string ReadFixture(const std::string& name) {
  std::ifstream file(std::string(PICTORIX_SOURCE_DIR) + "/tests/picture/fixtures/" + name,
                     std::ios::binary);
  EXPECT_TRUE(file.good()) << name;
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// The claim covers the most the decoder holds at once, and is not far
// above it: a claim much too large would keep workers waiting for nothing.
// The small files of these fixtures make the image data's block (counted
// at twice the file) weigh more than it does for a large picture.
TEST(PngDecodeMemory, CoversWhatTheDecoderHolds) {
  for (const char* name :
       {"many-rgb8.png", "many-rgb8-interlaced.png", "many-rgb16.png", "many-rgb16-interlaced.png",
        "binary-rgb8-trns.png", "colours2-palette1.png", "colours200-palette8.png",
        "binary-palette-trns.png", "grey2-grey1.png", "grey16-grey4.png", "grey256-grey8.png",
        "grey256-grey16.png", "greyalpha-grey8-alpha.png", "alpha-rgba8.png", "alpha-rgba16.png"}) {
    SCOPED_TRACE(name);
    const std::string file = ReadFixture(name);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
    const std::uint64_t claim = PngDecodeMemory(
        std::span<const std::uint8_t>(bytes, std::min<std::size_t>(file.size(), 138)), file.size());
    testing::LoggedStream input(file);
    const DecodedImage decoded = DecodePng(input);
    ASSERT_TRUE(decoded.pixels);
    EXPECT_GE(claim, decoded.peakBytes);
    EXPECT_LE(claim, decoded.peakBytes * 2 + 2 * file.size() + 4096) << decoded.peakBytes;
  }
}

void AppendBig32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift & 0xFF);
}

// A 4096 x 4096 picture of 16-bit RGBA, the largest common kind: its claim
// is what the decoder takes, about 268 MB, so that two fit the budget at
// once and a third waits.
TEST(PngDecodeMemory, OfAPictureOf4096By4096In16BitRgbaIsTwoPicturesOfItsRows) {
  std::string head = "\x89PNG\r\n\x1A\n";
  AppendBig32(head, 13);
  head += "IHDR";
  AppendBig32(head, 4096);
  AppendBig32(head, 4096);
  head += std::string{16, 6, 0, 0, 0};
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(head.data());
  const std::uint64_t claim =
      PngDecodeMemory(std::span<const std::uint8_t>(bytes, head.size()), 130000);
  const std::uint64_t rows = 4096 * (1 + 4096 * 8);
  EXPECT_EQ(claim, rows + std::uint64_t{4096} * 4096 * 8);
  EXPECT_GE(kDecodeBudgetBytes, 2 * claim);
  EXPECT_LT(kDecodeBudgetBytes, 3 * claim);
}

}  // namespace
}  // namespace pictorix
