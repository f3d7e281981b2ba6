// Path and text helpers shared by every subsystem.
//
// All texts of the program are byte strings of at most 255 characters (the
// DOS program's length-prefixed strings); paths are held to 79 characters,
// the longest name a DOS file service takes. Each helper cuts its result at
// the capacity of its destination without a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pictorix {

inline constexpr std::size_t kShortStringCapacity = 255;
inline constexpr std::size_t kPathStringCapacity = 79;

// Keeps the first `capacity` characters of `text`.
std::string CutTo(std::string_view text, std::size_t capacity);
inline std::string ShortText(std::string_view text) { return CutTo(text, kShortStringCapacity); }

// Backslash, slash and the drive colon end a directory part.
bool IsPathSeparator(char c);

// Adds "." + the first three characters of `extension` when the name after
// the last separator has no dot; with `force`, replaces an existing one.
// The result is held to 79 characters.
void DefaultExtension(std::string& path, std::string_view extension, bool force);

// Appends `name` to `path`, inserting a backslash unless `path` is empty or
// already ends in a separator. The result is held to 79 characters.
void JoinPath(std::string& path, std::string_view name);

// The same results whole, for the paths of the run's own files: a cut
// would name another file, so their users test them with FitsDosPath and
// refuse what does not fit.
std::string WithDefaultExtension(std::string_view path, std::string_view extension, bool force);
std::string JoinedPath(std::string_view path, std::string_view name);
inline bool FitsDosPath(std::string_view path) { return path.size() <= kPathStringCapacity; }

// NUL, TAB and space; nothing else counts as a blank.
bool IsBlank(char c);

enum TrimSides : unsigned { TrimLeading = 1, TrimTrailing = 2, TrimBoth = 3 };
void TrimBlanks(std::string& text, unsigned sides = TrimBoth);

// Folds a..z only; bytes above 127 stay as they are.
std::string UpperCase(std::string_view text);

// Plain decimal, a minus sign for negative values.
std::string IntToText(std::int32_t value);

// A text as the console shows it: each byte below 0x20 and each 0x7F as
// "?". Names and lines read from files (a hull's name, a control-file
// line, a picture's file name) may hold terminal escapes that would clear
// the player's screen or reprogram the terminal; bytes of 0x80 and above
// stay, they are the letters of the DOS code page's names. Every message
// passes through this on its way to the console, after whatever trimming
// the text had.
std::string ShownText(std::string_view text);

// An answer between double quotes, as Windows' "Copy as path" and
// drag-and-drop give it, without those two quotes: a text of at least two
// characters that begins and ends with one. No Windows file name holds a
// double quote. Any other text is returned as it is.
std::string_view WithoutQuotes(std::string_view text);

}  // namespace pictorix
