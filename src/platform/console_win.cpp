// The console on Windows: the standard handles, written and read as bytes.
//
// Standard input and output are in binary mode, so the program's own bytes
// reach the screen or a redirected file unchanged (a lone CR still returns
// the cursor for the progress bar); a line ends in CR LF, as Windows text
// files and consoles have it.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/code_page_win.h"
#include "platform/console.h"

namespace pictorix {
namespace {

// The byte that DOS wrote for the square: 0xFE of code page 437.
constexpr char kDosSquare = '\xFE';

// On the screen the square is the console code page's own character for
// U+25A0 (0xFE in 437 and 850, three bytes in UTF-8). Redirected output
// keeps the DOS byte, so that files and pipes get the same bytes on every
// system.
std::string SquareForStandardOutput() {
  DWORD mode = 0;
  if (::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) == 0) {
    return std::string(1, kDosSquare);
  }
  const UINT codePage = ::GetConsoleOutputCP();
  const wchar_t square = L'\u25A0';
  char bytes[8] = {};
  BOOL usedDefault = FALSE;
  // UTF-8 takes neither flags nor a default character; every other code
  // page says whether it has the character at all.
  const bool utf8 = codePage == CP_UTF8;
  const int length =
      ::WideCharToMultiByte(codePage, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, &square, 1, bytes,
                            sizeof bytes, nullptr, utf8 ? nullptr : &usedDefault);
  if (length <= 0 || usedDefault) return std::string(1, kDosSquare);
  return std::string(bytes, static_cast<std::size_t>(length));
}

// The C library's descriptor of a standard handle in binary mode; a
// process started without that handle has nothing to set.
void SetBinaryMode(DWORD standardHandle, std::FILE* stream) {
  const HANDLE handle = ::GetStdHandle(standardHandle);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  ::_setmode(::_fileno(stream), _O_BINARY);
}

}  // namespace

StandardConsole::StandardConsole() : prompt_square_(SquareForStandardOutput()) {
  // The program writes through the handles, but a part that uses the C
  // library's streams must not get line ends added either.
  SetBinaryMode(STD_OUTPUT_HANDLE, stdout);
  SetBinaryMode(STD_INPUT_HANDLE, stdin);
}

std::string_view StandardConsole::LineEnd() const { return "\r\n"; }

void StandardConsole::Write(std::string_view bytes) {
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > MAXDWORD ? MAXDWORD : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    // A closed or broken console loses the text, as DOS would.
    if (::WriteFile(output, bytes.data(), chunk, &written, nullptr) == 0 || written == 0) return;
    bytes.remove_prefix(written);
  }
}

std::string StandardConsole::ReadLine() {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  std::string line;
  char c = 0;
  for (;;) {
    DWORD got = 0;
    if (::ReadFile(input, &c, 1, &got, nullptr) == 0 || got == 0 || c == '\n') break;
    line.push_back(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace pictorix
