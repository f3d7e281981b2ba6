// The texts of the program on Windows: bytes in the console's code page.
//
// On DOS every text the program saw was in one code page: what the user
// typed, the command tail, the names in a control file, and what the screen
// shows. On Windows the console still works in such a code page (437 or 850
// in most places, 65001 for UTF-8), while file names and the command line
// are UTF-16. The host layer converts at its edge, so the rest of the
// program keeps handling bytes exactly as on the other systems.
#pragma once

#include <string>
#include <string_view>

namespace pictorix::platform {

// The console's output code page; the OEM code page when the process has no
// console (a service, or standard output and input both redirected from a
// detached process).
unsigned ProgramCodePage();

std::wstring WideFromProgramText(std::string_view text);
std::string ProgramTextFromWide(std::wstring_view text);

}  // namespace pictorix::platform
