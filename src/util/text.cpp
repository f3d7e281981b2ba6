/*
 * Builds and cleans byte strings for paths and messages, byte by byte and without regard to
 * locale. WithDefaultExtension and JoinedPath return whole results; DefaultExtension and JoinPath
 * run them and cut the outcome to 79 characters in place.
 */
#include "util/text.h"

#include <algorithm>

namespace pictorix {

std::string CutTo(std::string_view text, std::size_t capacity) {
  return std::string(text.substr(0, std::min(text.size(), capacity)));
}

bool IsPathSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

std::string WithDefaultExtension(std::string_view path, std::string_view extension, bool force) {
  // Stops just after the nearest dot or separator from the end: "a.b\c" gives 4, after the
  // backslash, so a folder's dot is no extension.
  std::size_t i = path.size();
  while (i > 0 && !IsPathSeparator(path[i - 1]) && path[i - 1] != '.') --i;
  const bool hasExtension = i > 0 && path[i - 1] == '.';
  if (hasExtension && !force) return std::string(path);
  const std::string ext = CutTo(extension, 3);
  // The kept part includes the dot: "kv.res" with "cfg" keeps "kv." and gives "kv.cfg".
  if (hasExtension) return std::string(path.substr(0, i)) + ext;
  return std::string(path) + "." + ext;
}

void DefaultExtension(std::string& path, std::string_view extension, bool force) {
  path = CutTo(WithDefaultExtension(path, extension, force), kPathStringCapacity);
}

std::string JoinedPath(std::string_view path, std::string_view name) {
  std::string result(path);
  // A backslash before the name on an empty path would point at the root directory.
  if (!result.empty() && !IsPathSeparator(result.back())) result += '\\';
  return result + std::string(name);
}

void JoinPath(std::string& path, std::string_view name) {
  // Cutting the whole result is the same as cutting after each step.
  path = CutTo(JoinedPath(path, CutTo(name, kPathStringCapacity)), kPathStringCapacity);
}

bool IsBlank(char c) { return c == '\0' || c == '\t' || c == ' '; }

void TrimBlanks(std::string& text, unsigned sides) {
  if (sides & TrimLeading) {
    std::size_t first = 0;
    while (first < text.size() && IsBlank(text[first])) ++first;
    text.erase(0, first);
  }
  if (sides & TrimTrailing) {
    while (!text.empty() && IsBlank(text.back())) text.pop_back();
  }
}

std::string UpperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

std::string IntToText(std::int32_t value) { return std::to_string(value); }

std::string ShownText(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    // Where char is signed, bytes from 0x80 up would be negative and pass for control characters.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return shown;
}

std::string_view WithoutQuotes(std::string_view text) {
  // The size test keeps a lone quote from matching as both ends.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    return text.substr(1, text.size() - 2);
  }
  return text;
}

}  // namespace pictorix
