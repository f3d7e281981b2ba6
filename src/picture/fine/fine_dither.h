// The pixels of a fine picture. First an error diffusion in linear light:
// rows alternate their direction (serpentine), so the error does not pile
// up along one side; each pixel takes the entry nearest in OKLab to its
// wanted colour (FineNearestCache), and nine tenths of the remaining error
// pass on with the Sierra-lite shares (a half ahead, a quarter below and a
// quarter below behind) - the whole error would leave a grainy pattern on
// areas that one entry nearly matches. Then up to two passes of changes on
// the measure itself: each pixel may move to the entry that best cancels
// what its nine boxes still lack, chosen among its own entry's nearest
// neighbours, where that lowers the summed distance of the nine blurred
// pixels it touches; and, where the refinement says so, two neighbouring
// pixels may trade places where that lowers the distances of the boxes
// they touch, which moves a dot of a dither without changing how often
// each entry occurs around it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "picture/fine/fine_entries.h"
#include "picture/fine/fine_measure.h"

namespace pictorix {

void DiffuseFine(std::span<const LinearRgb> source, const FineEntrySet& entries,
                 PixelIndices& indices);

// Several pictures of the same source at once, each as DiffuseFine makes it
// alone: the same bytes, sooner.
struct FineForm {
  const FineEntrySet* entries;
  PixelIndices* indices;
};
void DiffuseFine(std::span<const LinearRgb> source, std::span<const FineForm> forms);

// How far a refinement goes: up to `passes` passes (it stops sooner when
// one changes nothing; after the first, a pass looks only around the
// changes of the one before), leaving alone the pixels whose nine boxes sum
// below `quietShare` x nine times the mean box distance. With `swaps`, each
// pass then offers every pixel it looks at a trade of places with its
// right neighbour and with the one below.
struct FineRefinement {
  float quietShare = 0;
  int passes = 0;
  bool swaps = false;  // neighbours may trade places too
};

// `source` in linear light and blurred (the measure's). Every change made
// lowers the sum of the nine boxes the pixel belongs to.
void RefineFine(std::span<const LinearRgb> source, std::span<const OkLab> blurredSource,
                const FineEntrySet& entries, const FineRefinement& how, PixelIndices& indices);

// RefineFine with its working planes kept from picture to picture.
class FineRefiner {
 public:
  FineRefiner();
  ~FineRefiner();
  FineRefiner(const FineRefiner&) = delete;
  FineRefiner& operator=(const FineRefiner&) = delete;

  // Told of every change as it is made: the pixels it changes (one, or two
  // neighbours that trade places) and their new indices.
  struct Move {
    std::size_t pixel;
    std::uint8_t index;
  };
  using MoveWatcher = std::function<void(std::span<const Move>)>;
  // The picture's source, in linear light and blurred, for the
  // refinements that follow.
  void SetSource(std::span<const LinearRgb> source, std::span<const OkLab> blurredSource);
  // Returns the measure's error of the result (PictureMeasure's, worked
  // out on the refinement's own planes: the same to float rounding).
  double Refine(const FineEntrySet& entries, const FineRefinement& how, PixelIndices& indices,
                const MoveWatcher* watcher = nullptr);

 private:
  struct Planes;
  std::unique_ptr<Planes> planes_;
};

}  // namespace pictorix
