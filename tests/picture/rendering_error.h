// How well a conversion renders a picture, by the fine method's measure
// (OKLab distance after a 3 x 3 blur in linear light): for the tests that
// compare the program's reading of a file with another decoder's, or its
// scaling with another scaler's, where the pixels may differ a little.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "picture/classic/classic_dither.h"
#include "picture/classic/colour_cube.h"
#include "picture/classic/palette_builder.h"
#include "picture/fine/fine_measure.h"
#include "picture/input/picture_input.h"
#include "picture/picture_types.h"
#include "support/memory_stream.h"

namespace pictorix::testing {

inline std::string PictureFixture(const std::string& name) {
  std::ifstream file(std::string(PICTORIX_SOURCE_DIR) + "/tests/picture/fixtures/" + name,
                     std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// The fixture's frame as the program reads it, placed as `fit` says.
inline PixelFrame8 FixtureFrame(const std::string& name, PictureFit fit = PictureFit::None) {
  MemoryStream input(PictureFixture(name));
  PixelFrame8 frame;
  const LoadOutcome outcome = LoadPicture(input, frame, BestKernelPath(), fit);
  if (!outcome.Loaded()) ADD_FAILURE() << name << " " << DescribeLoadOutcome(outcome);
  return frame;
}

// The classic conversion's two pictures of a frame.
struct ClassicPictures {
  PictureColours colours;
  Pixels256 pixels256{};
  Pixels16 pixels16{};
};

inline ClassicPictures ConvertClassic(const PixelFrame8& source) {
  PixelFrame6 frame{};
  ReduceToSixBits(source, frame);
  ColourCube cube;
  SearchTables tables;
  ClassicPictures pictures;
  CountColours(frame, cube, BestKernelPath());
  BuildPalettes(cube, pictures.colours, BestKernelPath());
  DitherPictures(frame, pictures.colours, cube, tables, pictures.pixels256, &pictures.pixels16,
                 BestKernelPath());
  return pictures;
}

// The error of each form of `converted`'s classic conversion against
// `reference`.
struct FormErrors {
  double colours256 = 0;
  double colours16 = 0;
};

inline FormErrors RenderingError(const PixelFrame8& converted, const PixelFrame8& reference) {
  const PictureMeasure measure(reference);
  const ClassicPictures pictures = ConvertClassic(converted);
  return {measure.ErrorOf(pictures.colours.palette, pictures.pixels256),
          measure.ErrorOf(pictures.colours.palette, pictures.pixels16)};
}

// Each form of the conversion of `frame` renders `reference` within
// `factor` times the error of the conversion of `reference` itself.
inline void ExpectRendersNearlyAsWell(const PixelFrame8& frame, const PixelFrame8& reference,
                                      double factor) {
  const FormErrors own = RenderingError(reference, reference);
  const FormErrors ours = RenderingError(frame, reference);
  EXPECT_LE(ours.colours256, factor * own.colours256) << "256 colours, own " << own.colours256;
  EXPECT_LE(ours.colours16, factor * own.colours16) << "16 colours, own " << own.colours16;
}

}  // namespace pictorix::testing
