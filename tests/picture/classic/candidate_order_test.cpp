#include "picture/classic/candidate_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "picture/classic/palette_builder.h"
#include "picture/reference/literal_palettes.h"
#include "support/generated_pictures.h"

namespace pictorix {
namespace {

using namespace pictorix::testing;

constexpr int kCells = ColourCube::kCellCount;

struct CubeCase {
  std::string name;
  std::function<void(ColourCube&)> fill;
};

void FillCounted(ColourCube& cube, const PixelFrame6& frame) {
  CountColours(frame, cube, BestKernelPath());
}

std::vector<CubeCase> CubeCases() {
  std::vector<CubeCase> cases = {
      {"empty", [](ColourCube&) {}},
      {"one cell", [](ColourCube& cube) { cube.Cell(12, 3, 31) = 9765; }},
      {"every cell once",
       [](ColourCube& cube) {
         for (int cell = 0; cell < kCells; ++cell) cube.Cell(cell) = 1;
       }},
      // 5400 cells spread over the cube, most of them tied at 1 or 2.
      {"crowded",
       [](ColourCube& cube) {
         PictureRandom random(5400);
         for (int i = 0; i < 5400; ++i) {
           const int cell = i * 6 + random.Below(6);
           cube.Cell(cell) = static_cast<std::int16_t>(
               random.Below(10) == 0 ? random.Between(3, 40) : random.Between(1, 2));
         }
       }},
      // Counts on both sides of every band's floor, more than a band sorts at
      // once in each, the highest count a cell can hold, and cache entries of
      // an earlier picture that are never offered.
      {"band edges and cached cells",
       [](ColourCube& cube) {
         const std::int16_t counts[] = {1, 2, 3, 7, 8, 9, 32767, 9765, -1, -255, 0};
         for (int cell = 0; cell < kCells; cell += 7) {
           cube.Cell(cell) = counts[static_cast<std::size_t>(cell / 7 % 11)];
         }
       }},
  };
  for (const auto& picture : GeneratedPictureSet()) {
    const PixelFrame6 frame = picture.frame;
    cases.push_back({picture.name, [frame](ColourCube& cube) { FillCounted(cube, frame); }});
  }
  return cases;
}

// The plain rule: the fullest cell, the first of equal ones in cell order.
std::vector<int> OrderByTheRule(const ColourCube& cube) {
  std::vector<std::pair<int, int>> positive;  // minus count, cell number
  for (int cell = 0; cell < kCells; ++cell) {
    if (cube.Data()[cell] > 0) positive.emplace_back(-cube.Data()[cell], cell);
  }
  std::sort(positive.begin(), positive.end());
  std::vector<int> order;
  for (const auto& [minusCount, cell] : positive) order.push_back(cell);
  return order;
}

TEST(CandidateOrder, GivesTheCellsInTheOrderOfTheFullestCellOnEveryPath) {
  for (const CubeCase& cubeCase : CubeCases()) {
    SCOPED_TRACE(cubeCase.name);
    auto reference = std::make_unique<ColourCube>();
    reference->Clear();
    cubeCase.fill(*reference);
    const std::vector<int> expected = OrderByTheRule(*reference);
    // The rule itself, as the plain builder applies it, for the first cells.
    for (std::size_t i = 0; i < std::min<std::size_t>(expected.size(), 40); ++i) {
      const FullestCell fullest = FindFullestCell(*reference);
      ASSERT_EQ(ColourCube::Index(fullest.red, fullest.green, fullest.blue), expected[i]);
      reference->Cell(fullest.red, fullest.green, fullest.blue) = 0;
    }
    for (const KernelPath path : AvailableKernelPaths()) {
      SCOPED_TRACE(KernelPathName(path));
      auto cube = std::make_unique<ColourCube>();
      cube->Clear();
      cubeCase.fill(*cube);
      CandidateOrder order(cube->Data(), path);
      std::vector<int> given;
      for (int number = order.Next(); number >= 0; number = order.Next()) {
        given.push_back(number);
        // As the builder leaves them: a cache entry or nothing.
        cube->Cell(number) = static_cast<std::int16_t>(given.size() % 2 == 0 ? 0 : -200);
      }
      ASSERT_EQ(given, expected);
      EXPECT_EQ(order.Next(), -1);
    }
  }
}

}  // namespace
}  // namespace pictorix
