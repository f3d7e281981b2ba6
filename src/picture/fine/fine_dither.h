// The pixels of a fine picture. First an error diffusion in linear light:
// rows alternate their direction (serpentine), so the error does not pile
// up along one side; each pixel takes the entry nearest in OKLab to its
// wanted colour, and four fifths of the remaining error pass on with the
// Floyd-Steinberg shares (7, 3, 5, 1 sixteenths) - the whole error would
// leave a grainy pattern on areas that one entry nearly matches. Then one
// pass of changes on the measure itself: each pixel may take one of the
// other entries its neighbourhood uses, where that lowers the summed
// distance of the nine blurred pixels it touches.
#pragma once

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

void RefineFine(std::span<const OkLab> blurredSource, const FineEntrySet& entries,
                PixelIndices& indices);

// RefineFine with its working planes kept from picture to picture.
class FineRefiner {
 public:
  FineRefiner();
  ~FineRefiner();
  FineRefiner(const FineRefiner&) = delete;
  FineRefiner& operator=(const FineRefiner&) = delete;

  void Refine(std::span<const OkLab> blurredSource, const FineEntrySet& entries,
              PixelIndices& indices);

 private:
  struct Planes;
  std::unique_ptr<Planes> planes_;
};

}  // namespace pictorix
