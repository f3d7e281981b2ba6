// DOS text files as the program reads them: a line ends at CR, CR LF or a
// bare LF; byte 26 (Ctrl-Z) ends the text; only the first 255 characters of
// a line count, the rest of that line is skipped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pictorix::platform {

class TextFileReader {
 public:
  TextFileReader() = default;
  ~TextFileReader();
  TextFileReader(const TextFileReader&) = delete;
  TextFileReader& operator=(const TextFileReader&) = delete;

  // False when the file cannot be opened for reading.
  bool Open(std::string_view dosPath);
  // True when no further line can be read: the end of the data, a Ctrl-Z,
  // or a read error. A file ending in a line end has no empty last line.
  bool AtEnd();
  // True once a read of the file failed.
  bool Failed() const { return failed_; }
  // The next line without its line end; at the end, the empty text.
  std::string ReadLine();
  void Close();

 private:
  int PeekByte();  // -1 at the end of the data or after an error
  void Fill();

  int handle_ = -1;
  bool failed_ = false;
  bool ended_ = false;
  std::vector<char> buffer_;
  std::size_t next_ = 0;
};

}  // namespace pictorix::platform
