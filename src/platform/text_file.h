// DOS text files as the program reads them: a line ends at CR, CR LF or a
// bare LF; byte 26 (Ctrl-Z) ends the text; only the first 255 characters of
// a line count, the rest of that line is skipped.
//
// Only a regular file is read, and never past the size it had when it was
// opened: a device or a FIFO (a link to /dev/zero, say) may never end, and
// a run must not wait for it forever.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace pictorix::platform {

enum class TextOpen {
  Opened,
  Missing,     // no file of that name, or no such folder
  Unreadable,  // something is there, but not a regular file that can be read
};

class TextFileReader {
 public:
  TextFileReader() = default;
  ~TextFileReader();
  TextFileReader(const TextFileReader&) = delete;
  TextFileReader& operator=(const TextFileReader&) = delete;

  TextOpen Open(std::string_view dosPath);
  // The file that a replace of `target` would replace, read through that
  // resolution.
  TextOpen Open(const ReplaceTarget& target);
  // The file's size when it was opened; nothing beyond it is read.
  std::int64_t SizeAtOpen() const { return sizeAtOpen_; }
  // True when no further line can be read: the end of the data, a Ctrl-Z,
  // or a read error. A file ending in a line end has no empty last line.
  bool AtEnd();
  // True once a read of the file failed, or the file turned out to be
  // shorter or longer than its size at open (another program changed it).
  bool Failed() const { return failed_; }
  // The next line without its line end, cut to 255 characters; at the end,
  // the empty text.
  std::string ReadLine();
  // The same, but the whole line however long, for a caller that writes
  // the text back and must not lose any of it.
  std::string ReadWholeLine();
  // Once a Ctrl-Z has ended the text: that byte and every byte after it up
  // to the size at open, exactly as they are. Empty when no Ctrl-Z ended it.
  std::string ReadAfterEndOfText();
  void Close();

 private:
  TextOpen Opened(const FileResult& opened);
  std::string ReadLineUpTo(std::size_t capacity);
  int PeekByte();  // -1 at the end of the data or after an error
  void Fill();
  // The next block of at most the bytes left of the size at open; false at
  // the end or after an error.
  bool ReadBlock(std::vector<char>& block);

  int handle_ = -1;
  bool failed_ = false;
  bool ended_ = false;
  bool endedAtCtrlZ_ = false;
  std::int64_t sizeAtOpen_ = 0;
  std::int64_t left_ = 0;  // bytes of the size at open not read yet
  std::vector<char> buffer_;
  std::size_t next_ = 0;
};

}  // namespace pictorix::platform
