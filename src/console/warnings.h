// Where the subsystems send a warning: a problem the run survives, shown to
// the user as one line. The readers of the to-do sources and the
// registration in kv-res.cfg know no more of the console than this.
#pragma once

#include <string_view>

namespace pictorix {

class Warnings {
 public:
  virtual ~Warnings() = default;
  // One warning, without the program's prefix.
  virtual void Warning(std::string_view text) = 0;
};

}  // namespace pictorix
