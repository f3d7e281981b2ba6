// The layers of src/, from the top down: the programs (app/, kvres/), the
// console, the subsystems todo/, picture/ and hostcfg/ side by side, then
// resource/, stream/, platform/ and util/. A folder includes only from the
// folders below it, so no subsystem can reach back into the driver and the
// host is reached only through platform/. The picture conversion's plain
// reference forms (picture/reference/) are for the tests, benchmarks and
// fuzz targets: the programs' code never includes them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace pictorix {
namespace {

namespace fs = std::filesystem;

const std::map<std::string, std::set<std::string>>& AllowedIncludes() {
  static const std::map<std::string, std::set<std::string>> allowed = {
      {"app", {"console", "todo", "picture", "hostcfg", "resource", "stream", "platform", "util"}},
      {"kvres",
       {"console", "todo", "picture", "hostcfg", "resource", "stream", "platform", "util"}},
      {"console", {"platform", "util"}},
      {"todo", {"console", "resource", "stream", "platform", "util"}},
      {"picture", {"console", "resource", "stream", "platform", "util"}},
      {"hostcfg", {"console", "resource", "stream", "platform", "util"}},
      {"resource", {"stream", "platform", "util"}},
      {"stream", {"platform", "util"}},
      {"platform", {"util"}},
      {"util", {}},
  };
  return allowed;
}

const fs::path& SourceRoot() {
  static const fs::path src = fs::path(PICTORIX_SOURCE_DIR) / "src";
  return src;
}

// Every quoted include of the file, as written: "todo/sources.h".
std::vector<std::string> QuotedIncludes(const fs::path& file) {
  std::vector<std::string> targets;
  std::ifstream in(file);
  const std::string directive = "#include \"";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(directive, 0) != 0) continue;
    const std::string target = line.substr(directive.size());
    targets.push_back(target.substr(0, target.find('"')));
  }
  return targets;
}

// The folder of every quoted include of the file: "todo/sources.h" gives
// "todo"; an include without a folder gives "".
std::vector<std::string> IncludedFolders(const fs::path& file) {
  std::vector<std::string> folders;
  for (const std::string& target : QuotedIncludes(file)) {
    const std::size_t slash = target.find('/');
    folders.push_back(slash != std::string::npos ? target.substr(0, slash) : "");
  }
  return folders;
}

TEST(IncludeRules, EveryFolderIncludesOnlyFromTheLayersBelowIt) {
  const fs::path& src = SourceRoot();
  ASSERT_TRUE(fs::is_directory(src)) << src;
  int files = 0;
  for (const fs::directory_entry& folder : fs::directory_iterator(src)) {
    if (!folder.is_directory()) continue;
    const std::string name = folder.path().filename().string();
    const auto rule = AllowedIncludes().find(name);
    ASSERT_NE(rule, AllowedIncludes().end()) << "src/" << name << " has no place in the layers";
    for (const fs::directory_entry& file : fs::recursive_directory_iterator(folder.path())) {
      if (!file.is_regular_file()) continue;
      ++files;
      for (const std::string& included : IncludedFolders(file.path())) {
        if (included == name || included.empty()) continue;
        EXPECT_TRUE(rule->second.count(included) != 0)
            << "src/" << name << "/" << file.path().filename().string() << " includes " << included
            << "/";
      }
    }
  }
  EXPECT_GT(files, 0);
}

TEST(IncludeRules, OnlyTheReferenceItselfIncludesThePictureReference) {
  const fs::path reference = SourceRoot() / "picture" / "reference";
  ASSERT_TRUE(fs::is_directory(reference)) << reference;
  for (const fs::directory_entry& file : fs::recursive_directory_iterator(SourceRoot())) {
    if (!file.is_regular_file()) continue;
    const fs::path relative = file.path().lexically_relative(SourceRoot());
    if (relative.generic_string().rfind("picture/reference/", 0) == 0) continue;
    for (const std::string& target : QuotedIncludes(file.path())) {
      EXPECT_NE(target.rfind("picture/reference/", 0), 0u)
          << "src/" << relative.generic_string() << " includes " << target;
    }
  }
}

// Vector code is kept apart from the rest: only a unit's *_x86 files, which
// CMake builds on x86-64 alone, include the processor's intrinsics, and
// which processor the build is for is decided in one header (and asked of
// the processor in one place of the host layer).
TEST(IncludeRules, IntrinsicsOnlyInX86FilesAndTheArchitectureDecidedOnce) {
  const std::vector<std::string> intrinsicHeaders = {
      "intrin.h>", "mmintrin.h>", "arm_neon.h>"};  // <immintrin.h>, <emmintrin.h>, <x86intrin.h>...
  const std::vector<std::string> architectureMacros = {
      "__x86_64__", "__i386__", "_M_X64", "_M_IX86", "__SSE", "__AVX", "__aarch64__", "__arm__"};
  const std::set<std::string> decidingFiles = {"picture/kernel_path.h", "platform/processor.cpp"};
  for (const fs::directory_entry& file : fs::recursive_directory_iterator(SourceRoot())) {
    if (!file.is_regular_file()) continue;
    const std::string relative = file.path().lexically_relative(SourceRoot()).generic_string();
    const std::string stem = file.path().stem().string();
    const bool x86File = stem.size() > 4 && stem.compare(stem.size() - 4, 4, "_x86") == 0;
    std::ifstream in(file.path());
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("#include <", 0) == 0) {
        for (const std::string& header : intrinsicHeaders) {
          if (line.find(header) == std::string::npos) continue;
          EXPECT_TRUE(x86File) << "src/" << relative << ": " << line;
        }
      }
      for (const std::string& macro : architectureMacros) {
        if (line.find(macro) == std::string::npos) continue;
        EXPECT_TRUE(decidingFiles.count(relative) != 0) << "src/" << relative << ": " << line;
      }
    }
  }
}

// A newcomer finds their way in folders of a few files each: more than this
// many in one folder are grouped into subfolders.
TEST(SourceLayout, NoFolderHoldsMoreThan25SourceFiles) {
  constexpr int kMostFiles = 25;
  for (const fs::directory_entry& folder : fs::recursive_directory_iterator(SourceRoot())) {
    if (!folder.is_directory()) continue;
    int files = 0;
    for (const fs::directory_entry& file : fs::directory_iterator(folder.path())) {
      const std::string extension = file.path().extension().string();
      if (file.is_regular_file() &&
          (extension == ".h" || extension == ".cpp" || extension == ".inc")) {
        ++files;
      }
    }
    EXPECT_LE(files, kMostFiles) << "src/"
                                 << folder.path().lexically_relative(SourceRoot()).generic_string();
  }
}

}  // namespace
}  // namespace pictorix
