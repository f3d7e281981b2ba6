// kvres unregister's edit of kv-res.cfg: exactly the registering lines go,
// every other byte stays.
#include "hostcfg/registration_removal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pictorix {
namespace {

// `removed` counts lines, so a name registered twice gives 2, and the rows that expect 0 also
// expect `after` to equal `before`.
struct Case {
  const char* name;
  std::string before;
  std::string after;
  std::size_t removed;
};

TEST(RemoveRegistration, TakesOutTheLinesWhoseFirstWordIsTheName) {
  // The name must be a whole word here: `bmps.res.old` and `bmps.resource` do not lose their
  // lines. The row with NULs passes the length 16 because a plain literal would end at the first
  // NUL, and literals are split after `\x1A` where the next letter is a `b`, which would otherwise
  // be read as another hex digit.
  const Case cases[] = {
      {"the converter's own line",
       "; Korvath Resource Configuration File\r\n"
       "bmps.res        ; Pictures converted with PICTORIX.EXE\r\n"
       "kvmods.res        ; the player's own\r\n",
       "; Korvath Resource Configuration File\r\nkvmods.res        ; the player's own\r\n", 1},
      {"any case, blanks and tabs before, ';' right after", "a\r\n \t BMPS.Res;x\r\nb\r\n",
       "a\r\nb\r\n", 1},
      {"a NUL counts as a blank", std::string("\0bmps.res\0z\r\nb\r\n", 16), "b\r\n", 1},
      {"every registration of it", "bmps.res\r\nx\r\nbmps.res ; again\r\n", "x\r\n", 2},
      {"LF and CR line ends kept as they are", "a\nbmps.res\nb\rc\n\n", "a\nb\rc\n\n", 1},
      {"a CR LF after a bare CR line", "bmps.res\r\r\nz", "\r\nz", 1},
      {"the last line without a line end", "a\r\nbmps.res", "a\r\n", 1},
      {"the only line", "bmps.res\r\n", "", 1},
      {"after line 250", std::string(250, '\n') + "bmps.res\r\n" + "end\r\n",
       std::string(250, '\n') + "end\r\n", 1},
      {"nothing after a Ctrl-Z is looked at",
       "bmps.res\r\n\x1A"
       "bmps.res\r\n",
       "\x1A"
       "bmps.res\r\n",
       1},
      {"a Ctrl-Z right after the name ends the line", "x\r\nbmps.res\x1Atail", "x\r\n\x1Atail", 1},
      {"comments and other names stay",
       "; bmps.res\r\n;bmps.res\r\nxbmps.res\r\nbmps.re\r\nbmps.res.old\r\n\r\n",
       "; bmps.res\r\n;bmps.res\r\nxbmps.res\r\nbmps.re\r\nbmps.res.old\r\n\r\n", 0},
      {"an empty file", "", "", 0},
  };
  for (const Case& c : cases) {
    // The name is given in lower case throughout, so the row with `BMPS.Res` shows that case is
    // ignored.
    const RegistrationRemoval removal = RemoveRegistration(c.before, "bmps.res");
    EXPECT_EQ(removal.content, c.after) << c.name;
    EXPECT_EQ(removal.removed, c.removed) << c.name;
  }
}

TEST(RemoveRegistration, NamesTheKeptLinesARunStillTakesAsListingTheName) {
  const RegistrationRemoval removal = RemoveRegistration(
      "; bmps.res\r\nbmps.resource\r\nbmps.res\r\n  BMPS.RES.OLD ; mine\r\nxbmps.res\r\n",
      "bmps.res");
  EXPECT_EQ(removal.removed, 1u);
  // The entries are indexed below, so a wrong size has to end the test here.
  ASSERT_EQ(removal.stillListing.size(), 2u);
  EXPECT_EQ(removal.stillListing[0].number, 2u);
  EXPECT_EQ(removal.stillListing[0].text, "bmps.resource");
  EXPECT_EQ(removal.stillListing[1].number, 3u) << "counted in the file as it is now";
  EXPECT_EQ(removal.stillListing[1].text, "  BMPS.RES.OLD ; mine");
}

}  // namespace
}  // namespace pictorix
