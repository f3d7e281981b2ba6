// hullspec.dat: 60-byte records, picture number at offset 30 (signed
// 16-bit); 0 to 255 lists ship picture 1000 + number once, anything else is
// reported with the hull's name, which is the first 30 bytes without the
// characters of code 32 or below at their end, shown with a `?' for each
// control character (below 32, and 127) so that none reaches the screen.
// A shorter last piece is no record.
#include <string>
#include <utility>
#include <vector>

#include "console/dialogue.h"
#include "harness_support.h"
#include "todo/sources.h"
#include "todo/todo_list.h"

namespace pictorix::fuzz {
namespace {

constexpr std::size_t kRecordSize = 60;
constexpr std::size_t kNameSize = 30;

struct HullModel {
  std::vector<std::pair<int, std::string>> listing;
  std::string warnings;
};

HullModel ModelHullFile(std::string_view file) {
  HullModel model;
  std::vector<bool> listed(256, false);
  for (std::size_t at = 0; at + kRecordSize <= file.size(); at += kRecordSize) {
    const auto low = static_cast<std::uint8_t>(file[at + 30]);
    const auto high = static_cast<std::uint8_t>(file[at + 31]);
    const auto picture = static_cast<std::int16_t>(low | (high << 8));
    if (picture < 0 || picture > 255) {
      std::string name(file.substr(at, kNameSize));
      while (!name.empty() && static_cast<std::uint8_t>(name.back()) <= 32) name.pop_back();
      for (char& c : name) {
        if (static_cast<std::uint8_t>(c) < 32 || static_cast<std::uint8_t>(c) == 127) c = '?';
      }
      model.warnings += "PICTORIX: warning: Hull `" + name + "' has invalid picture id " +
                        std::to_string(picture) + " -- ignored\n";
      continue;
    }
    if (listed[picture]) continue;
    listed[picture] = true;
    model.listing.emplace_back(1000 + picture, "vpl" + std::to_string(picture) + ".bmp");
  }
  return model;
}

}  // namespace

void FuzzHullSpecification(Bytes data) {
  const std::string file = AsText(data);
  const std::string folder = ScratchFolder::Instance().Fresh();
  WriteWholeFile(folder + "hullspec.dat", file);
  // The name may be the folder's: the reader then joins the file's name.
  const std::string name = data.size() % 2 == 1 ? folder : folder + "hullspec.dat";

  RecordingConsole console;
  Dialogue warnings(console, {});
  TodoList todo;
  ReadHullSpecification(name, warnings, todo);

  const HullModel model = ModelHullFile(file);
  std::vector<std::pair<int, std::string>> listing;
  for (const TodoEntry& entry : todo.Entries()) listing.emplace_back(entry.id, entry.fileName);
  Expect(listing == model.listing, "hull pictures listed once each, in record order");
  if (console.Output() != model.warnings) Mismatch("warnings", model.warnings, console.Output());
}

}  // namespace pictorix::fuzz
