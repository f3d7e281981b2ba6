// The memory that decoders holding a whole picture may take at once,
// shared by every worker of a run.
//
// A PNG is decoded whole: a 4096 x 4096 picture of 16-bit RGBA needs its
// inflated rows and the decoded picture together, about 268 MB, though
// its file may be 130 KB. Each worker decoding such a file at the same
// time would take that much again. So a decoder first claims the most it
// will hold (its estimate from the file's header) and waits until the
// claim fits beside those of the other workers; the claim goes back when
// the decoded picture is freed. Claims are served in the order they are
// made, so a large one is never passed over for ever by small ones, and a
// claim larger than the whole budget is held at the budget: it waits for
// every other claim and then runs alone.
//
// How to use it, for every decoder that holds a picture whole (PNG, JPEG
// and GIF, and a BMP that a fit scales):
//
//   const DecodeBudget::Share share = SharedDecodeBudget().Claim(bytes);
//   ... decode, use the pixels, free them ...   // before `share` ends
//
// with `bytes` the decoder's largest holding at once, as PngDecodeMemory
// (png_input.h), JpegDecodeMemory and GifDecodeMemory give it, with what
// the fitting holds beside (FittingMemory, decoded_input.h);
// DecodedImage::peakBytes shows what the decoder really took, for a test
// that the estimate holds.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace pictorix {

class DecodeBudget {
 public:
  explicit DecodeBudget(std::uint64_t bytes) : total_(bytes) {}
  DecodeBudget(const DecodeBudget&) = delete;
  DecodeBudget& operator=(const DecodeBudget&) = delete;

  // A claim granted; given back at its end.
  class Share {
   public:
    Share(Share&& other) noexcept;
    Share& operator=(Share&&) = delete;
    ~Share();

    std::uint64_t Bytes() const { return bytes_; }

   private:
    friend class DecodeBudget;
    Share(DecodeBudget& budget, std::uint64_t bytes) : budget_(&budget), bytes_(bytes) {}

    DecodeBudget* budget_;
    std::uint64_t bytes_;
  };

  // Waits until `bytes` (at most the whole budget) fit beside the shares
  // granted before, then grants them.
  [[nodiscard]] Share Claim(std::uint64_t bytes);

  std::uint64_t Total() const { return total_; }
  std::uint64_t InUse() const;
  std::size_t Waiting() const;  // claims not yet granted

 private:
  void GiveBack(std::uint64_t bytes);

  const std::uint64_t total_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t inUse_ = 0;
  std::uint64_t nextTicket_ = 0;  // of the next claim made
  std::uint64_t serving_ = 0;     // the ticket whose claim goes next
};

// The budget of the process: two decodes of the largest common kind (a
// 4096 x 4096 16-bit RGBA PNG) at once and a few small ones beside them,
// so that a run stays below 600 MB whatever its number of workers.
inline constexpr std::uint64_t kDecodeBudgetBytes = std::uint64_t{520} << 20;
DecodeBudget& SharedDecodeBudget();

}  // namespace pictorix
