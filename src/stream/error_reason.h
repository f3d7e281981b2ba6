// The player's words for a DOS error number, as a stream's ErrorInfo and
// the file services record it: the reason a message gives in parentheses,
// such as "Unable to create output file `kv\bmps.res' (permission
// denied)".
//
// Both hosts fold their own error codes onto the same DOS numbers, so one
// table serves both, and a message reads the same under Linux and
// Windows. Each number is worded, in lower case, as the C library words the
// POSIX error it chiefly stands for.
#pragma once

#include <string>

namespace pictorix {

std::string DosErrorReason(int dosError);

}  // namespace pictorix
