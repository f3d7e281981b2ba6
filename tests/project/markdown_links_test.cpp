// Every relative link of the repository's Markdown files names a file that
// is there, and a link to a heading (`usage.md#picture-files`) names a
// heading that is there. The README keeps short links into docs/, so a
// section that moves or a heading that is renamed must not leave a reader
// at a dead end.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace pictorix {
namespace {

namespace fs = std::filesystem;

// The anchor a Markdown renderer gives a heading, as GitHub makes it: the
// text in lower case, blanks become hyphens, every other sign but `-` and
// `_` is dropped (letters beyond ASCII stay).
std::string HeadingAnchor(const std::string& heading) {
  std::string anchor;
  for (const char c : heading) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 || std::isalnum(byte) != 0 || c == '-' || c == '_') {
      anchor += static_cast<char>(byte < 0x80 ? std::tolower(byte) : byte);
    } else if (c == ' ') {
      anchor += '-';
    }
  }
  return anchor;
}

// The text of a line without its code spans: a link written in backticks
// is an example, not a link.
std::string WithoutCodeSpans(const std::string& line) {
  std::string text;
  bool in_code = false;
  for (const char c : line) {
    if (c == '`') {
      in_code = !in_code;
    } else if (!in_code) {
      text += c;
    }
  }
  return text;
}

struct MarkdownText {
  std::vector<std::string> links;  // link targets as written
  std::set<std::string> anchors;   // anchors of the file's headings
};

// The lines of a Markdown file that are prose: fenced blocks and indented
// code blocks (four blanks or a tab) are left out.
std::vector<std::string> ProseLines(std::istream& in) {
  std::vector<std::string> prose;
  bool in_fence = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t start = line.find_first_not_of(' ');
    if (start != std::string::npos && start < 4 &&
        (line.compare(start, 3, "```") == 0 || line.compare(start, 3, "~~~") == 0)) {
      in_fence = !in_fence;
      continue;
    }
    if (in_fence || line.rfind("    ", 0) == 0 || line.rfind('\t', 0) == 0) continue;
    prose.push_back(line);
  }
  return prose;
}

MarkdownText ReadMarkdown(std::istream& in) {
  MarkdownText text;
  std::map<std::string, int> seen;  // a repeated heading gets -1, -2, ...
  for (const std::string& raw : ProseLines(in)) {
    if (raw.rfind('#', 0) == 0) {
      const std::size_t blank = raw.find_first_not_of('#');
      if (blank != std::string::npos && raw[blank] == ' ') {
        std::string anchor = HeadingAnchor(raw.substr(blank + 1));
        const int count = seen[anchor]++;
        if (count > 0) anchor += "-" + std::to_string(count);
        text.anchors.insert(anchor);
      }
    }
    const std::string line = WithoutCodeSpans(raw);
    // Inline links and pictures: [text](target "title").
    for (std::size_t at = line.find("]("); at != std::string::npos; at = line.find("](", at + 2)) {
      const std::size_t end = line.find(')', at + 2);
      if (end == std::string::npos) break;
      std::string target = line.substr(at + 2, end - at - 2);
      target = target.substr(0, target.find(' '));
      if (target.size() >= 2 && target.front() == '<' && target.back() == '>') {
        target = target.substr(1, target.size() - 2);
      }
      text.links.push_back(target);
    }
    // Reference definitions: [name]: target
    const std::size_t close = line.find("]:");
    if (line.rfind('[', 0) == 0 && close != std::string::npos) {
      std::string target = line.substr(close + 2);
      target.erase(0, target.find_first_not_of(' '));
      text.links.push_back(target.substr(0, target.find(' ')));
    }
  }
  return text;
}

bool IsRelative(const std::string& target) {
  return !target.empty() && target.find("://") == std::string::npos &&
         target.rfind("mailto:", 0) != 0;
}

TEST(MarkdownLinks, TheReaderFindsLinksAndAnchorsAsARendererDoes) {
  std::istringstream in(
      "# Pictorix\n"
      "## Finer pictures: `--quality=fine`\n"
      "## What a run guarantees about your files\n"
      "## Notes\n"
      "## Notes\n"
      "See [usage](docs/usage.md#picture-files), ![sheet](kvres-sheet.png \"A sheet\")\n"
      "and [a site](https://example.org/x.md) and `[code](not-a-link.md)`.\n"
      "    [indented code](not-a-link.md)\n"
      "```\n"
      "[fenced code](not-a-link.md)\n"
      "# not a heading\n"
      "```\n"
      "[license]: LICENSE\n");
  const MarkdownText text = ReadMarkdown(in);
  EXPECT_EQ(text.links, (std::vector<std::string>{"docs/usage.md#picture-files", "kvres-sheet.png",
                                                  "https://example.org/x.md", "LICENSE"}));
  EXPECT_EQ(text.anchors,
            (std::set<std::string>{"pictorix", "finer-pictures---qualityfine",
                                   "what-a-run-guarantees-about-your-files", "notes", "notes-1"}));
}

// Markdown files of the checkout; build folders and hidden folders (.git)
// are not part of it.
std::vector<fs::path> MarkdownFiles(const fs::path& root) {
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory() && (name == "build" || name.rfind('.', 0) == 0)) {
      it.disable_recursion_pending();
    } else if (it->is_regular_file() && it->path().extension() == ".md") {
      files.push_back(it->path());
    }
  }
  return files;
}

TEST(MarkdownLinks, EveryRelativeLinkOfTheRepositoryResolves) {
  const fs::path root = fs::path(PICTORIX_SOURCE_DIR);
  std::map<fs::path, MarkdownText> texts;
  for (const fs::path& file : MarkdownFiles(root)) {
    std::ifstream in(file);
    texts[fs::weakly_canonical(file)] = ReadMarkdown(in);
  }
  ASSERT_TRUE(texts.count(fs::weakly_canonical(root / "README.md")) != 0) << root;
  for (const auto& [file, text] : texts) {
    const std::string shown = fs::relative(file, fs::weakly_canonical(root)).generic_string();
    for (const std::string& link : text.links) {
      if (!IsRelative(link)) continue;
      const std::size_t hash = link.find('#');
      const std::string path = link.substr(0, hash);
      const fs::path target = path.empty() ? file : fs::weakly_canonical(file.parent_path() / path);
      if (!fs::exists(target)) {
        ADD_FAILURE() << shown << ": " << link << " names no file";
        continue;
      }
      if (hash == std::string::npos) continue;
      const auto linked = texts.find(target);
      if (linked == texts.end()) {
        ADD_FAILURE() << shown << ": " << link << " has an anchor in a file that is not Markdown";
      } else if (linked->second.anchors.count(link.substr(hash + 1)) == 0) {
        ADD_FAILURE() << shown << ": " << link << " names no heading of that file";
      }
    }
  }
}

}  // namespace
}  // namespace pictorix
