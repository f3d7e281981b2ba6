/*
 * Converts text between the console code page's bytes and UTF-16, each way in two calls: one
 * measures, the next fills a string of exactly that size.
 */
#include "platform/code_page_win.h"

#include <windows.h>

#include <climits>
#include <string>

namespace pictorix::platform {

unsigned ProgramCodePage() {
  const UINT console = ::GetConsoleOutputCP();
  return console != 0 ? console : ::GetOEMCP();
}

std::wstring WideFromProgramText(std::string_view text) {
  // The API counts in int and rejects length 0, so both cases end here.
  if (text.empty() || text.size() > INT_MAX) return std::wstring();
  const UINT codePage = ProgramCodePage();
  const int size = static_cast<int>(text.size());
  // An explicit size leaves out a terminating NUL: UTF-8 bytes C3 A9 give 1.
  const int needed = ::MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
  if (needed <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  ::MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), needed);
  return wide;
}

std::string ProgramTextFromWide(std::wstring_view text) {
  if (text.empty() || text.size() > INT_MAX) return std::string();
  const UINT codePage = ProgramCodePage();
  const int size = static_cast<int>(text.size());
  // Characters the code page lacks become substitutes without an error, so converting back may
  // give another name.
  const int needed =
      ::WideCharToMultiByte(codePage, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return std::string();
  std::string bytes(static_cast<std::size_t>(needed), '\0');
  ::WideCharToMultiByte(codePage, 0, text.data(), size, bytes.data(), needed, nullptr, nullptr);
  return bytes;
}

}  // namespace pictorix::platform
