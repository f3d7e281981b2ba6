// Turns one picture file (BMP or PNG) into the two Korvath pictures of a to-do entry: the
// 256-colour picture under id + 20000 and, unless switched off, the
// 16-colour picture under id, each a compressed member of the output file.
// A conversion says what happened in its report instead of writing to the
// console.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "picture/conversion_quality.h"
#include "picture/fit/picture_fit.h"
#include "picture/member/picture_encoder.h"
#include "picture/picture_report.h"
#include "stream/dos_stream.h"
#include "stream/stream.h"

namespace pictorix {

// Which of the two pictures a conversion makes.
enum class PictureForms { Both, Only256Colours };

class PictureConverter {
 public:
  // Allocates the working tables (the colour cube, the pixel arrays); done
  // once at start-up, before the banner. One converter converts one picture
  // at a time, every one with the same quality and fit.
  explicit PictureConverter(ConversionQuality quality = ConversionQuality::Classic,
                            PictureFit fit = PictureFit::None);
  ~PictureConverter();
  PictureConverter(const PictureConverter&) = delete;
  PictureConverter& operator=(const PictureConverter&) = delete;

  // Loads the picture from `input` (at the start of the file) and stores its
  // pictures in `output`. An unusable file makes no member; the report
  // holds its skip message. `fileName` is used in that message only.
  PictureReport ConvertPicture(Stream& input, std::int16_t id, std::string_view fileName,
                               MemberSink& output, PictureForms forms);
  // The same for a file just opened. A regular file of up to 64 KiB (a
  // 105 x 93 BMP of 24 bits is about 29 KB) is read whole with one read
  // and served from memory; a larger one is read part by part as needed,
  // so that a huge picture is never held whole.
  PictureReport ConvertFile(DosStream& file, std::int16_t id, std::string_view fileName,
                            MemberSink& output, PictureForms forms);

 private:
  struct WorkingData;
  std::unique_ptr<WorkingData> work_;
  ConversionQuality quality_;
  PictureFit fit_;
};

}  // namespace pictorix
