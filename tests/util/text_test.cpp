/*
 * Checks the text helpers for paths, blanks, letter case, numbers, control bytes and quotes,
 * mostly from tables that pair an input with its exact result. DefaultExtension, JoinPath and
 * TrimBlanks change the string they are given, so their loops work on a copy of the table's text;
 * the other helpers return their answer. The path tests share two filler strings sized around the
 * 79-character limit; beyond that no test depends on another or on their order.
 */
#include "util/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <string_view>
#include <utility>

namespace pictorix {
namespace {

// Two below the path limit: a dot and one letter of the extension still fit, 77 + 2 = 79. The
// 79-character string leaves room for nothing.
const std::string k77(77, 'n');
const std::string k79(79, 'n');

struct ExtensionCase {
  std::string path;
  const char* extension;
  // False adds an extension only where the part after the last separator has no dot, so the dot in
  // "old.dir\bmps" does not count. True also replaces one that is there: "out.dat" becomes
  // "out.res".
  bool force;
  std::string expected;
};

TEST(DefaultExtension, AddsOrKeepsTheExtension) {
  const ExtensionCase cases[] = {
      {"bmps", "res", false, "bmps.res"},
      {"out.dat", "res", false, "out.dat"},
      {"bmps.", "res", false, "bmps."},  // a trailing dot is an extension
      {"old.dir\\bmps", "res", false, "old.dir\\bmps.res"},
      {"old.dir/bmps", "res", false, "old.dir/bmps.res"},
      {"a:bmps", "res", false, "a:bmps.res"},
      {"", "res", false, ".res"},
      {"dir\\", "res", false, "dir\\.res"},
      {"out.dat", "res", true, "out.res"},
      {"bmps.", "res", true, "bmps.res"},
      {"bmps", "res", true, "bmps.res"},
      {"bmps", "resx", false, "bmps.res"},  // only three characters count
      {k77, "res", false, k77 + ".r"},      // cut at 79 characters
      {k79, "res", false, k79},
  };
  for (const ExtensionCase& c : cases) {
    // The call overwrites its argument; the copy keeps the case's own path for the failure
    // message.
    std::string path = c.path;
    DefaultExtension(path, c.extension, c.force);
    EXPECT_EQ(path, c.expected) << "path '" << c.path << "' force " << c.force;
  }
}

struct JoinCase {
  std::string path;
  std::string name;
  std::string expected;
};

TEST(JoinPath, InsertsABackslashOnlyWhereNeeded) {
  // The limit of 79 covers the whole result: 75 characters and the backslash make 76, which leaves
  // room for "hul" only. An empty path gets no backslash, since that would turn a relative name
  // into one at the root.
  const JoinCase cases[] = {
      {"dir", "", "dir\\"},
      {"dir\\", "", "dir\\"},
      {"dir/", "", "dir/"},
      {"c:", "", "c:"},
      {"", "", ""},
      {"", "a.b", "a.b"},
      {"A:", "x.dat", "A:x.dat"},
      {"c:\\games", "hullspec.dat", "c:\\games\\hullspec.dat"},
      {".", "", ".\\"},
      {std::string(78, 'd'), "", std::string(78, 'd') + "\\"},
      {k79, "", k79},  // the backslash no longer fits
      {std::string(75, 'd'), "hullspec.dat", std::string(75, 'd') + "\\hul"},
      {"", std::string(100, 'n'), k79},
  };
  for (const JoinCase& c : cases) {
    std::string path = c.path;
    JoinPath(path, c.name);
    EXPECT_EQ(path, c.expected) << "path '" << c.path << "' name '" << c.name << "'";
  }
}

TEST(JoinPath, TakesTheNameBeforeThePathChanges) {
  std::string path = "dir";
  // Path and name are the same string here. If the backslash went in before the name was read, the
  // result would be "dir\dir\".
  JoinPath(path, path);
  EXPECT_EQ(path, "dir\\dir");
}

TEST(TrimBlanks, RemovesNulTabAndSpaceFromTheChosenSides) {
  struct Case {
    std::string text;
    unsigned sides;
    std::string expected;
  };
  // The text with NULs needs its explicit length of 7, or it would end at its first byte. Its
  // inner blank stays.
  const Case cases[] = {
      {" \t \t", TrimBoth, ""},
      {std::string("\0 a b\t\0", 7), TrimBoth, "a b"},
      {"  a  ", TrimLeading, "a  "},
      {"  a  ", TrimTrailing, "  a"},
      {"\ra\n", TrimBoth, "\ra\n"},  // line ends are not blanks
      {"", TrimBoth, ""},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    TrimBlanks(text, c.sides);
    EXPECT_EQ(text, c.expected);
  }
}

TEST(UpperCase, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(UpperCase("kv-res.cfg"), "KV-RES.CFG");
  // Bytes above 127 pass unchanged, and so does "{", the character right after "z" in ASCII.
  EXPECT_EQ(UpperCase("\xE9t\xE9 z{"), "\xE9T\xE9 Z{");
  EXPECT_EQ(UpperCase(""), "");
}

TEST(IntToText, PlainDecimal) {
  EXPECT_EQ(IntToText(0), "0");
  EXPECT_EQ(IntToText(-5), "-5");
  EXPECT_EQ(IntToText(42), "42");
  EXPECT_EQ(IntToText(INT32_MAX), "2147483647");
  // The smallest value has no positive counterpart in 32 bits, so negating it first would
  // overflow.
  EXPECT_EQ(IntToText(INT32_MIN), "-2147483648");
}

TEST(Separators, AndBlanks) {
  for (char c : std::string("\\/:")) EXPECT_TRUE(IsPathSeparator(c)) << c;
  for (char c : std::string(".a \t")) EXPECT_FALSE(IsPathSeparator(c)) << c;
  // Without the length 3 the string would be empty and the loop would check nothing.
  for (char c : std::string("\0\t ", 3)) EXPECT_TRUE(IsBlank(c));
  // The literal is split because a hex escape takes every hex digit that follows: "\x1Aa" would be
  // one escape, not 0x1A and the letter a.
  for (char c : std::string("\r\n\x1A"
                            "a"))
    EXPECT_FALSE(IsBlank(c));
}

TEST(ShownText, ControlBytesBecomeQuestionMarksOtherBytesStay) {
  using namespace std::string_view_literals;
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"vpl1.bmp", "vpl1.bmp"},
      {"", ""},
      // what clears the screen, retitles the window, rings the bell
      {"\x1B[2J\x1B]0;pwned\x07", "?[2J?]0;pwned?"},
      {"a\0b"sv, "a?b"},
      {"\t\n\r\b\x1A", "?????"},
      {"\x1F \x7F~", "? ?~"},
      // the DOS code page's letters, the C1 controls and UTF-8 stay
      {"Schiff\xE9\x80\x9B\xFF", "Schiff\xE9\x80\x9B\xFF"},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(ShownText(text), shown) << text;
  // All 256 byte values in order, so that each result byte can be checked by its index; this works
  // only while the length is unchanged, hence the assertion before the loop.
  std::string every;
  for (int byte = 0; byte < 256; ++byte) every += static_cast<char>(byte);
  const std::string all = ShownText(every);
  ASSERT_EQ(all.size(), 256u);
  for (int byte = 0; byte < 256; ++byte) {
    const bool control = byte < 0x20 || byte == 0x7F;
    EXPECT_EQ(all[byte], control ? '?' : static_cast<char>(byte)) << byte;
  }
}

TEST(WithoutQuotes, TakesOffOnlyAPairAroundTheWholeText) {
  // A pair takes two characters: a lone quote must not count as both the opening and the closing
  // one.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"\"C:\\Games\\Korvath\"", "C:\\Games\\Korvath"},
      {"\"my pics\"", "my pics"},
      {"\"\"", ""},            // two characters: the empty answer
      {"\"", "\""},            // one quote alone is kept
      {"\"\"\"", "\""},        // the outer pair of three
      {"\"\"x\"\"", "\"x\""},  // one pair only
      {"\"open", "\"open"},
      {"close\"", "close\""},
      {" \"x\"", " \"x\""},  // a blank outside the quotes: as typed
      {"\"x\" ", "\"x\" "},
      {"a\"b\"c", "a\"b\"c"},
      {"'x'", "'x'"},
      {"", ""},
  };
  for (const auto& [text, taken] : cases) EXPECT_EQ(WithoutQuotes(text), taken) << text;
}

TEST(ShortText, CutsAt255) {
  EXPECT_EQ(ShortText(std::string(300, 'x')).size(), 255u);
  EXPECT_EQ(ShortText("abc"), "abc");
}

}  // namespace
}  // namespace pictorix
