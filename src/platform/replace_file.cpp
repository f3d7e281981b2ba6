// The replace of a whole file's content, built on PendingFile and
// ReplaceTarget the same way on every host: the old content stays until
// the new one is on disk.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/files.h"

namespace pictorix::platform {
namespace {

constexpr std::string_view kTemporaryMark = ".pictorix-";
constexpr std::string_view kTemporaryEnd = ".tmp";

// The decimal number that `digits` is, when it is one (no sign, no blank)
// and at most `most`.
std::optional<std::uint64_t> NumberOf(std::string_view digits, std::uint64_t most) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > most) return std::nullopt;
  }
  return value;
}

}  // namespace

std::string TemporaryNameSuffix(std::uint32_t process, unsigned attempt) {
  return std::string(kTemporaryMark) + std::to_string(process) + "-" + std::to_string(attempt) +
         std::string(kTemporaryEnd);
}

std::optional<std::uint32_t> ProcessOfTemporaryName(std::string_view name) {
  if (!name.ends_with(kTemporaryEnd)) return std::nullopt;
  name.remove_suffix(kTemporaryEnd.size());
  const std::size_t mark = name.rfind(kTemporaryMark);
  // A name of its own comes before the mark.
  if (mark == std::string_view::npos || mark == 0) return std::nullopt;
  const std::string_view numbers = name.substr(mark + kTemporaryMark.size());
  const std::size_t dash = numbers.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::optional<std::uint64_t> process = NumberOf(numbers.substr(0, dash), UINT32_MAX);
  if (!process || *process == 0 || !NumberOf(numbers.substr(dash + 1), UINT32_MAX)) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(*process);
}

// Only the closing of the folder's handle differs between hosts.
ReplaceTarget::~ReplaceTarget() { Close(); }

ReplaceTarget::ReplaceTarget(ReplaceTarget&& other) noexcept
    : folder_(std::exchange(other.folder_, kNone)),
      name_(std::move(other.name_)),
      folderPath_(std::move(other.folderPath_)) {}

ReplaceTarget& ReplaceTarget::operator=(ReplaceTarget&& other) noexcept {
  if (this != &other) {
    Close();
    folder_ = std::exchange(other.folder_, kNone);
    name_ = std::move(other.name_);
    folderPath_ = std::move(other.folderPath_);
  }
  return *this;
}

// Whether two names are one file is asked of their resolutions, the same
// way on every host.
bool ReplaceTarget::IsSameFileAs(std::string_view dosPath) const {
  const std::optional<ReplaceTarget> other = Resolve(dosPath);
  return other && IsSameFileAs(*other);
}

bool NameSameFile(std::string_view dosPathA, std::string_view dosPathB) {
  const std::optional<ReplaceTarget> a = ReplaceTarget::Resolve(dosPathA);
  return a && a->IsSameFileAs(dosPathB);
}

std::unique_ptr<PendingFile> PendingFile::Create(std::string_view dosPath, int* whyNot) {
  std::optional<ReplaceTarget> target = ReplaceTarget::Resolve(dosPath, whyNot);
  return target ? Create(std::move(*target), whyNot) : nullptr;
}

std::unique_ptr<PendingFile> PrepareFileContent(ReplaceTarget target, std::string_view content,
                                                ReplaceResult& result, int* whyNot) {
  std::unique_ptr<PendingFile> pending = PendingFile::Create(std::move(target), whyNot);
  if (!pending) {
    result = ReplaceResult::CannotCreate;
    return nullptr;
  }
  const int handle = pending->TakeHandle();
  // A write comes short only when the disk is full.
  const FileResult written = WriteFile(handle, content.data(), content.size());
  CloseFile(handle);
  if (!written.ok() || static_cast<std::size_t>(written.value) != content.size()) {
    if (whyNot) *whyNot = written.ok() ? kDosDiskFull : written.dosError;
    result = ReplaceResult::WriteFailed;
    return nullptr;
  }
  if (!pending->Flush(whyNot)) {
    result = ReplaceResult::WriteFailed;
    return nullptr;
  }
  result = ReplaceResult::Ok;
  return pending;
}

ReplaceResult ReplaceFileContent(ReplaceTarget target, std::string_view content, int* whyNot) {
  ReplaceResult result = ReplaceResult::Ok;
  const std::unique_ptr<PendingFile> pending =
      PrepareFileContent(std::move(target), content, result, whyNot);
  if (pending && !pending->PutInPlace(whyNot)) result = ReplaceResult::WriteFailed;
  return result;
}

ReplaceResult ReplaceFileContent(std::string_view dosPath, std::string_view content, int* whyNot) {
  std::optional<ReplaceTarget> target = ReplaceTarget::Resolve(dosPath, whyNot);
  if (!target) return ReplaceResult::CannotCreate;
  return ReplaceFileContent(std::move(*target), content, whyNot);
}

}  // namespace pictorix::platform
