#include "app/todo_listing.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "console/message_line.h"
#include "picture/bmp_input.h"
#include "picture/picture_types.h"
#include "platform/files.h"
#include "stream/dos_stream.h"
#include "todo/picture_ids.h"
#include "util/little_endian.h"
#include "util/text.h"

namespace pictorix {
namespace {

std::string RightAligned(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string LeftAligned(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// Why an existing file cannot be opened, in a player's words.
std::string OpenFailure(int dosError) {
  switch (dosError) {
    case platform::kDosAccessDenied:
      return "access denied";
    case platform::kDosTooManyOpenFiles:
      return "too many open files";
    default:
      return "DOS error " + IntToText(dosError);
  }
}

// Keeps what the loader writes on the message line.
class KeptMessage final : public MessageLine {
 public:
  void Message(std::string_view text) override { text_.assign(text); }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// The skip message "  . `name' why -- skipped" without its frame.
std::string SkipReason(const std::string& message, std::string_view fileName) {
  std::string reason = message;
  reason.erase(0, reason.find_first_not_of("\r "));
  const std::string head = ". `" + std::string(fileName) + "' ";
  if (reason.compare(0, head.size(), head) == 0) reason.erase(0, head.size());
  const std::size_t tail = reason.find(" -- skipped");
  if (tail != std::string::npos) reason.erase(tail);
  return reason;
}

std::string Placement(std::int64_t width, std::int64_t height) {
  if (width > kFrameWidth || height > kFrameHeight) return " cropped";
  // The picture keeps its own size in the frame's top-left corner, on black.
  if (width < kFrameWidth || height < kFrameHeight) return " placed top-left";
  return "";
}

// The picture's size and depth as its header gives them; only called for a
// file the loader took.
std::string PictureInfo(Stream& input) {
  std::array<std::uint8_t, 54> header{};
  input.Seek(0);
  input.ReadExact(header.data(), static_cast<std::uint16_t>(header.size()));
  const auto width = static_cast<std::int32_t>(LoadU32(&header[18]));
  const auto height =
      std::abs(static_cast<std::int64_t>(static_cast<std::int32_t>(LoadU32(&header[22]))));
  const unsigned depth = LoadU16(&header[28]);
  return IntToText(width) + "x" + std::to_string(height) + " BMP " + std::to_string(depth) +
         "-bit" + Placement(width, height);
}

}  // namespace

std::string PictureIdKind(std::int16_t id) {
  if (id == kPlaceholderId) return "placeholder";
  if (IsRaceMemberId(id)) return "race member of race " + IntToText(id - kFirstRaceMemberId + 1);
  if (IsShipId(id)) return "ship " + IntToText(id - kFirstShipId);
  if (IsFighterId(id)) return "fighter of race " + IntToText(id - kFirstFighterId + 1);
  return "other";
}

PictureFinding ExaminePicture(std::string_view path, std::string_view fileName) {
  DosStream input(path, kOpenReadOnly);
  if (input.Status() != StatusOk) {
    const int error = input.ErrorInfo();
    if (error == platform::kDosFileNotFound || error == platform::kDosPathNotFound) {
      return {PictureState::Missing, "missing"};
    }
    return {PictureState::Unreadable, "unreadable: can't open file (" + OpenFailure(error) + ")"};
  }
  KeptMessage messages;
  PixelFrame frame{};
  if (!LoadBmp(input, fileName, frame, messages)) {
    return {PictureState::Unreadable, "unreadable: " + SkipReason(messages.Text(), fileName)};
  }
  return {PictureState::Ready, "ok " + PictureInfo(input)};
}

void WriteTodoListing(Console& console, const TodoList& todo, std::string_view sourceDirectory) {
  std::vector<std::string> paths;
  std::size_t pathWidth = 0;
  for (const TodoEntry& entry : todo.Entries()) {
    paths.push_back(ShortText(std::string(sourceDirectory) + entry.fileName));
    pathWidth = std::max(pathWidth, paths.back().size());
  }
  std::size_t ready = 0;
  std::size_t missing = 0;
  std::size_t unreadable = 0;
  for (std::size_t i = 0; i < todo.Count(); ++i) {
    const TodoEntry& entry = todo[i];
    const PictureFinding finding = ExaminePicture(paths[i], entry.fileName);
    switch (finding.state) {
      case PictureState::Ready:
        ++ready;
        break;
      case PictureState::Missing:
        ++missing;
        break;
      case PictureState::Unreadable:
        ++unreadable;
        break;
    }
    console.WriteLine("  " + RightAligned(IntToText(entry.id), 5) + "  " +
                      LeftAligned(PictureIdKind(entry.id), 22) + "  " +
                      LeftAligned(paths[i], pathWidth) + "  " + finding.text);
  }
  console.WriteLine(std::to_string(todo.Count()) + " entries: " + std::to_string(ready) +
                    " ready, " + std::to_string(missing) + " missing, " +
                    std::to_string(unreadable) + " unreadable.");
}

}  // namespace pictorix
