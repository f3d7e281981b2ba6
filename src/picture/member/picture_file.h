// Which files a run may replace: only those a run of this program could
// have written. The output name is the player's to type, and a slip
// ("voices" for "bmps", a game file's name) must never cost a file that
// holds anything but this program's pictures.
#pragma once

#include "stream/stream.h"

namespace pictorix {

// Whether `file`, read from its start, is such a file:
// - a complete resource file ("RZ", its directory inside the file) whose
//   members are all stored pictures that `kvres check` accepts, each a
//   256-colour ("KW") or 16-colour ("KV") picture of the frame's size,
//   whatever bytes follow its closing zeros;
// - a complete resource file without members, as a run that found no
//   picture writes;
// - an unfinished one ("rz"), as an interrupted run leaves it.
// A file that cannot be read to the end of what this needs is none.
bool IsPictureFile(Stream& file);

}  // namespace pictorix
