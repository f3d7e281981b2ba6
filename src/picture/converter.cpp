// Not yet built.
#include "picture/converter.h"

namespace pictorix {
struct PictureConverter::WorkingData {};
PictureConverter::PictureConverter() : work_(std::make_unique<WorkingData>()) {}
PictureConverter::~PictureConverter() = default;
void PictureConverter::ConvertPicture(Stream&, std::int16_t, std::string_view, ResourceWriter&,
                                      ProgressDisplay&, OptionFlags) {}
}  // namespace pictorix
