// The program's fatal errors. A fatal error ends the run with exit code 1
// after one line "PICTORIX: " + text; it is raised as an exception so that
// every subsystem can end the run without knowing the console, and the
// program's entry writes the line. Output files are left as they are: no
// destructor of this program completes a file.
#pragma once

#include <stdexcept>
#include <string>

namespace pictorix {

class FatalError : public std::runtime_error {
 public:
  explicit FatalError(const std::string& text) : std::runtime_error(text) {}
};

[[noreturn]] inline void Fatal(const std::string& text) { throw FatalError(text); }

}  // namespace pictorix
