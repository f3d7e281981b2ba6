// The fuzz harnesses: each drives one of the program's parsers over bytes
// of any kind and checks what the parser made of them against a small
// model of the file format. The libFuzzer targets in fuzz/targets call them,
// and the normal tests replay the saved findings and seeds through them.
//
// A fatal error of the program (FatalError) is an answer the program is
// meant to give and ends a run quietly. A wrong answer throws Finding; any
// other exception, a crash or a sanitizer report is a finding as well.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pictorix::fuzz {

class Finding : public std::logic_error {
 public:
  explicit Finding(const std::string& what) : std::logic_error(what) {}
};

using Bytes = std::span<const std::uint8_t>;

// kv.res: the resource reader over the bytes (in memory and as a file),
// WalkDirectory over its directory, and lookups and reads of members. The
// first byte chooses the option letters; the rest is the file.
void FuzzResourceDirectory(Bytes data);

// hullspec.dat through ReadHullSpecification; the answer to its prompt is
// the file's path or, for inputs of odd length, the folder that holds it.
void FuzzHullSpecification(Bytes data);

// A control file through ReadControlFile.
void FuzzControlFile(Bytes data);

// kv-res.cfg through RegisterResourceFile, twice in a row. The first byte
// gives the length of the name to register, the bytes after it the name,
// the rest the file.
void FuzzResourceConfig(Bytes data);

// A BMP file through LoadBmp and the whole conversion into a resource file
// in memory, read back and decoded; inputs of odd length with option V.
void FuzzBmpConversion(Bytes data);

// A picture file (BMP, PNG or any other bytes) through LoadPicture and
// InspectPicture only, without the conversion.
void FuzzPictureInput(Bytes data);

// An APP1 block through the EXIF parser, alone and inside a JPEG.
void FuzzExifOrientation(Bytes data);

// A JPEG and a GIF file (the format's first bytes put before those that
// lack them) through LoadPicture and InspectPicture under every fit.
void FuzzJpegInput(Bytes data);
void FuzzGifInput(Bytes data);

// A resource file through kvres: check, list, and extract of the first
// entries' ids; the commands must agree with each other.
void FuzzKvres(Bytes data);

struct Harness {
  std::string_view name;  // also the corpus and regression folder name
  void (*run)(Bytes data);
};

// Every harness, for the tests that replay saved inputs.
std::span<const Harness> AllHarnesses();

}  // namespace pictorix::fuzz
