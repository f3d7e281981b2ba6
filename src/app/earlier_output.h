// What the output name holds before a run puts its new file there. A run
// replaces only what a run could have written; every other file of the
// player's keeps its bytes, whatever name was typed by mistake.
#pragma once

#include "platform/files.h"

namespace pictorix {

enum class EarlierOutput {
  Absent,       // nothing of that name yet: the file is made anew
  NotAFile,     // a folder or a device, which making the file refuses
  PictureFile,  // a file of pictures this program could have written
  Foreign,      // any other file, one that cannot be read among them
};

// Looks at what the resolved output name holds, through that resolution.
EarlierOutput InspectEarlierOutput(const platform::ReplaceTarget& output);

}  // namespace pictorix
