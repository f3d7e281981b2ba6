/*
 * Grants bytes of a fixed total in ticket order: a claim sleeps until its turn comes and it fits,
 * and the share's destructor returns them.
 */
#include "picture/input/decode_budget.h"

#include <algorithm>

namespace pictorix {

DecodeBudget::Share::Share(Share&& other) noexcept : budget_(other.budget_), bytes_(other.bytes_) {
  // Else both destructors would give back the same bytes.
  other.budget_ = nullptr;
}

DecodeBudget::Share::~Share() {
  if (budget_ != nullptr) budget_->GiveBack(bytes_);
}

DecodeBudget::Share DecodeBudget::Claim(std::uint64_t bytes) {
  // Uncapped, a claim above the total would never fit and would block every later ticket.
  bytes = std::min(bytes, total_);
  std::unique_lock<std::mutex> lock(mutex_);
  const std::uint64_t ticket = nextTicket_++;
  changed_.wait(lock, [&] { return ticket == serving_ && inUse_ + bytes <= total_; });
  inUse_ += bytes;
  ++serving_;
  lock.unlock();
  // The next claim in line may fit too.
  changed_.notify_all();
  return Share(*this, bytes);
}

void DecodeBudget::GiveBack(std::uint64_t bytes) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    inUse_ -= bytes;
  }
  // notify_one might wake only a waiter whose ticket is not next.
  changed_.notify_all();
}

std::uint64_t DecodeBudget::InUse() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return inUse_;
}

std::size_t DecodeBudget::Waiting() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<std::size_t>(nextTicket_ - serving_);
}

DecodeBudget& SharedDecodeBudget() {
  static DecodeBudget budget(kDecodeBudgetBytes);
  return budget;
}

}  // namespace pictorix
