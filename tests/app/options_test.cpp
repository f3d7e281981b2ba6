/*
 * Checks how option letters become flag bits and which characters are reported as unknown. Two
 * tables drive it: the first feeds ParseOptionLetters and also names each generated test after its
 * letters, the second feeds UnknownOptionLetters. Together they show that parsing passes over what
 * it does not know, while the second function returns those characters so that they can be shown.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

namespace pictorix {
namespace {

// Letters as a user may type them, and the exact set of bits they must give, default ships
// included.
struct OptionCase {
  const char* letters;
  OptionFlags expected;
};

class OptionLetters : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionLetters, GiveTheirBits) {
  EXPECT_EQ(ParseOptionLetters(GetParam().letters), GetParam().expected) << GetParam().letters;
}

INSTANTIATE_TEST_SUITE_P(
    Table, OptionLetters,
    ::testing::Values(OptionCase{"S", kOptionShips},
                      // V alone selects no source, so ships are added
                      OptionCase{"v", kOptionShips | kOptionNo16Colour},
                      OptionCase{"xyz", kOptionShips}, OptionCase{"", kOptionShips},
                      OptionCase{"sS", kOptionShips}, OptionCase{"A", kOptionAll},
                      OptionCase{"a", kOptionAll},
                      // H alone is a source: no ships are added
                      OptionCase{"h", kOptionHullSpec}, OptionCase{"c", kOptionControlFile},
                      OptionCase{"fPm", kOptionFighters | kOptionRaceMembers | kOptionPlaceholders},
                      OptionCase{"HcV", kOptionHullSpec | kOptionControlFile | kOptionNo16Colour},
                      OptionCase{"ffff", kOptionFighters},
                      OptionCase{"S F", kOptionShips | kOptionFighters},
                      OptionCase{"AV", kOptionAll | kOptionNo16Colour},
                      // bytes above 127 are no letters
                      OptionCase{"\xE9\xC9", kOptionShips}),
    // The letters as typed; a blank and other bytes by name.
    [](const ::testing::TestParamInfo<OptionCase>& param) {
      // gtest allows only letters, digits and underscores in these names and needs each to be
      // unique: "S F" becomes SBlankF and the empty text becomes Nothing.
      std::string name;
      for (const char c : std::string(param.param.letters)) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (letter) {
          name += c;
        } else if (c == ' ') {
          name += "Blank";
        } else {
          // Without the cast a signed char would give a minus sign, which a test name may not
          // hold; \xE9 becomes Byte233.
          name += "Byte" + std::to_string(static_cast<unsigned char>(c));
        }
      }
      return name.empty() ? std::string("Nothing") : name;
    });

TEST(UnknownOptionLetters, AreNamedAsGivenInOrderEachOnce) {
  using namespace std::string_view_literals;
  // Blank, tab and zero byte are passed over in silence, digits and punctuation are not. Repeats
  // are judged by exact character, so "xXx" gives "xX". The sv suffix keeps the text behind the
  // zero byte.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"SFPMHCVA", ""},
      {"sfpmhcva", ""},
      {"", ""},
      {"SX", "X"},
      // "ships": S, H and P count, i is the slip
      {"ships", "i"},
      {"xyz", "xyz"},
      {"zyx", "zyx"},
      {"xXx", "xX"},
      {"S F\tV", ""},
      {"S\0F"sv, ""},
      {"S1-?", "1-?"},
      {"\xE9S\xC9\xE9", "\xE9\xC9"},
      {"\x1B[2J", "\x1B[2J"},
  };
  for (const auto& [letters, unknown] : cases) {
    EXPECT_EQ(UnknownOptionLetters(letters), unknown) << letters;
  }
}

}  // namespace
}  // namespace pictorix
