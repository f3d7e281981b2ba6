#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <string>

#include "platform/console.h"

namespace pictorix {
namespace {

// The square is the DOS code page's byte 0xFE; a terminal that speaks UTF-8
// shows that byte as garbage, so there it is written as U+25A0.
bool TerminalSpeaksUtf8() {
  if (isatty(STDOUT_FILENO) == 0) return false;
  const char* locale = nullptr;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') {
      locale = value;
      break;
    }
  }
  if (locale == nullptr) return false;
  const std::string text(locale);
  for (const char* tag : {"UTF-8", "utf-8", "UTF8", "utf8"}) {
    if (text.find(tag) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

StandardConsole::StandardConsole()
    : prompt_square_(TerminalSpeaksUtf8() ? std::string("\xE2\x96\xA0") : std::string("\xFE")) {}

std::string_view StandardConsole::LineEnd() const { return "\n"; }

void StandardConsole::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // a closed or broken console loses the text, as DOS would
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

std::string StandardConsole::ReadLine() {
  std::string line;
  char c = 0;
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || c == '\n') break;
    line.push_back(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace pictorix
