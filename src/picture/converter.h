// Turns one picture file (BMP or PNG) into the two Korvath pictures of a to-do entry: the
// 256-colour picture under id + 20000 and, unless switched off, the
// 16-colour picture under id, each a compressed member of the output file.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "app/options.h"
#include "app/progress.h"
#include "resource/resource_writer.h"
#include "stream/stream.h"

namespace pictorix {

class MemberSink;

class PictureConverter {
 public:
  // Allocates the working tables (the colour cube, the pixel arrays); done
  // once at start-up, before the banner.
  PictureConverter();
  ~PictureConverter();
  PictureConverter(const PictureConverter&) = delete;
  PictureConverter& operator=(const PictureConverter&) = delete;

  // Loads the picture from `input` (at the start of the file) and stores
  // its pictures in `output`. An unusable file is reported on the progress
  // display's message line and skipped.
  void ConvertPicture(Stream& input, std::int16_t id, std::string_view fileName,
                      ResourceWriter& output, ProgressDisplay& progress, OptionFlags options);
  // The same with the members going to any sink.
  void ConvertPicture(Stream& input, std::int16_t id, std::string_view fileName, MemberSink& output,
                      ProgressDisplay& progress, OptionFlags options);

 private:
  struct WorkingData;
  std::unique_ptr<WorkingData> work_;
};

}  // namespace pictorix
