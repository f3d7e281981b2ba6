/*
 * Exercises DosStream against real files, mostly in scratch directories. One group provokes
 * failures and verifies the recorded status and error number, and that after the first error later
 * operations return neutral results without reaching the host. A second group follows position,
 * size and content through writes, moves and cuts. A third covers the name: backslashes, the
 * 79-character limit and the matching of each component without regard to case. File contents are
 * also read back by separate helpers, so the stream's own answers are not the sole evidence.
 */
#include "stream/dos_stream.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "support/test_support.h"

namespace pictorix {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

// The DOS text of a host path, as the program forms it: backslashes.
std::string DosText(const fs::path& path) {
  // Letter case stays as it is, which lets tests name a file in another case than it has on disk.
  std::string text = path.string();
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

// The values repeat every 251 bytes, a prime, so data shifted by a power of two such as 256 or
// 4096 does not look the same. A shorter pattern is the start of a longer one, so Pattern(100) is
// what a cut at 100 leaves of Pattern(300).
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

// Where the host file pointer of a handle is, asked behind the stream's back.
std::int64_t HostPosition(int handle) {
  // A move by 0 from the current place reports the position and changes nothing.
  return platform::SeekFile(handle, 0, platform::SeekOrigin::Current).value;
}

// Every regular file under the directory, by relative path, with its bytes.
std::map<std::string, std::string> Tree(const ScratchDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    // Directories and pipes are left out; reading a pipe here could wait without end.
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), dir.path()).generic_string()] =
          testing::ReadFileBytes(entry);
    }
  }
  return files;
}

// --- failures: the code recorded, and nothing further happens -------------

struct FailureCase {
  const char* name;
  // Prepares the directory and yields the name to open; none when the host
  // cannot show this failure.
  std::function<std::optional<std::string>(const ScratchDir&)> prepare;
  std::uint16_t mode;
  // The operation that fails; none when the open itself fails.
  std::function<void(DosStream&)> act;
  // Status tells the kind of operation that failed and info the DOS error number. Info is 0 where
  // the system reported no error, as in a short ReadExact.
  std::int16_t status;
  std::int16_t info;
};
// GoogleTest finds this function by argument type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

std::optional<std::string> DataFile(const ScratchDir& dir) {
  // The file is written in capitals and named in small letters, so on a case-sensitive host the
  // opening depends on the name matching too.
  dir.Write("DATA.BIN", Pattern(300));
  return DosText(dir / "data.bin");
}

std::optional<std::string> Fifo(const ScratchDir& dir) {
  const std::optional<std::string> name = testing::MakePipeToOpen(dir, "PIPE");
  if (!name) return std::nullopt;
  return DosText(*name);
}

class DosStreamFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(DosStreamFailureTest, RecordsTheFirstErrorAndMakesNoFurtherCall) {
  const FailureCase& c = GetParam();
  ScratchDir dir;
  const std::optional<std::string> name = c.prepare(dir);
  if (!name) GTEST_SKIP() << "the host cannot show this failure";
  // Taken after the preparation and before the opening, so a failed opening that creates or cuts a
  // file shows up in the last comparison.
  const auto before = Tree(dir);

  DosStream stream(*name, c.mode);
  // An empty act means that the constructor has to fail, leaving handle -1. Otherwise the opening
  // must succeed first, so that the recorded error comes from act.
  if (c.act) {
    ASSERT_EQ(stream.Status(), StatusOk);
    c.act(stream);
  } else {
    EXPECT_EQ(stream.Handle(), -1);
  }
  EXPECT_EQ(stream.Status(), c.status);
  EXPECT_EQ(stream.ErrorInfo(), c.info);

  // Every operation now yields its neutral result without touching the file:
  // a Read would find data, a Truncate would cut it.
  std::array<char, 16> buffer{};
  EXPECT_EQ(stream.Read(buffer.data(), 16), 0);
  EXPECT_EQ(stream.Write(buffer.data(), 16), 0);
  stream.Seek(5);
  stream.Truncate();
  EXPECT_EQ(stream.GetPos(), -1);
  EXPECT_EQ(stream.GetSize(), -1);
  // Compared a second time, since the refused calls in between must not overwrite the first error.
  EXPECT_EQ(stream.Status(), c.status);
  EXPECT_EQ(stream.ErrorInfo(), c.info);
  EXPECT_EQ(Tree(dir), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DosStreamFailureTest,
    ::testing::Values(
        FailureCase{"MissingFile", [](const ScratchDir& d) { return DosText(d / "NOFILE.BMP"); },
                    kOpenReadOnly, nullptr, OpenError, 2},
        FailureCase{"MissingDirectory",
                    [](const ScratchDir& d) { return DosText(d / "NODIR" / "SHIP.BMP"); },
                    kOpenReadOnly, nullptr, OpenError, 3},
        FailureCase{"CreateInMissingDirectory",
                    [](const ScratchDir& d) { return DosText(d / "NODIR" / "BMPS.RES"); },
                    kCreateOrTruncate, nullptr, OpenError, 3},
        FailureCase{"FileOnTheWay",
                    [](const ScratchDir& d) {
                      d.Write("data.bin", "x");
                      return DosText(d / "data.bin" / "SHIP.BMP");
                    },
                    kOpenReadOnly, nullptr, OpenError, 3},
        FailureCase{"DirectoryOpened",
                    [](const ScratchDir& d) {
                      // The name differs in case from the directory on disk, so it has to be
                      // matched before it can be refused with 5.
                      fs::create_directory(d / "Pics");
                      return DosText(d / "PICS");
                    },
                    kOpenReadOnly, nullptr, OpenError, 5},
        FailureCase{"DirectoryCreated",
                    [](const ScratchDir& d) {
                      fs::create_directory(d / "Pics");
                      return DosText(d / "pics");
                    },
                    kCreateOrTruncate, nullptr, OpenError, 5},
        FailureCase{"WriteOnReadOnlyFile", DataFile, kOpenReadOnly,
                    [](DosStream& s) { s.Write("abcd", 4); }, WriteError, 5},
        FailureCase{"TruncateOnReadOnlyFile", DataFile, kOpenReadOnly,
                    [](DosStream& s) {
                      // Moving is allowed on a read-only file, so the error comes from Truncate.
                      s.Seek(100);
                      s.Truncate();
                    },
                    FileError, 5},
        FailureCase{"SeekOnPipe", Fifo, kOpenReadOnly, [](DosStream& s) { s.Seek(10); }, SeekError,
                    25},
        FailureCase{"GetPosOnPipe", Fifo, kOpenReadOnly, [](DosStream& s) { s.GetPos(); },
                    FileError, 25},
        FailureCase{"GetSizeOnPipe", Fifo, kOpenReadOnly, [](DosStream& s) { s.GetSize(); },
                    FileError, 25},
        // Reading the unmapped first page of the process's own memory fails
        // like a bad sector.
        FailureCase{"ReadFault",
                    [](const ScratchDir&) -> std::optional<std::string> {
                      // This Linux file shows the memory of the process, with the file position as
                      // the address, so a read at 0 hits the first page. Hosts without it skip the
                      // case.
                      if (!fs::exists("/proc/self/mem")) return std::nullopt;
                      return std::string("/proc/self/mem");
                    },
                    kOpenReadOnly,
                    [](DosStream& s) {
                      char byte = 0;
                      s.Read(&byte, 1);
                    },
                    ReadError, 30},
        FailureCase{"ShortReadExact", DataFile, kOpenReadOnly,
                    [](DosStream& s) {
                      // From 280 in a file of 300 bytes 20 remain, fewer than the 54 asked for.
                      std::array<char, 54> header{};
                      s.Seek(280);
                      s.ReadExact(header.data(), 54);
                    },
                    ReadError, 0}),
    [](const auto& param) { return std::string(param.param.name); });

// An error recorded on a healthy read-write stream stops every service call:
// the host file pointer, the file's bytes and its length stay as they were.
TEST(DosStreamStickyError, NoServiceCallWhileStatusIsSet) {
  ScratchDir dir;
  DosStream stream(DosText(dir / "out.res"), kCreateOrTruncate);
  ASSERT_EQ(stream.Status(), StatusOk);
  const std::string bytes = Pattern(300);
  ASSERT_EQ(stream.Write(bytes.data(), 300), 300);
  // Puts the host pointer at 100, where a call that slipped through would show: a read or write
  // would move it, and Truncate would shorten the file.
  stream.Seek(100);
  stream.Error(ReadError, 6);

  std::array<char, 54> buffer;
  // Filled with a nonzero value, so the zeros must come from ReadExact, which clears the buffer
  // when an error is set.
  buffer.fill('x');
  stream.ReadExact(buffer.data(), 54);
  EXPECT_EQ(buffer, decltype(buffer){});
  stream.WriteExact("abcd", 4);
  stream.Seek(0);
  stream.Truncate();
  EXPECT_EQ(stream.GetPos(), -1);
  EXPECT_EQ(stream.GetSize(), -1);

  EXPECT_EQ(stream.Status(), ReadError);
  EXPECT_EQ(stream.ErrorInfo(), 6);
  // GetPos answers -1 now, so the position is asked of the host directly.
  EXPECT_EQ(HostPosition(stream.Handle()), 100);
  EXPECT_EQ(dir.Read("out.res"), bytes);
}

// --- positions, sizes and transfers ----------------------------------------

class DosStreamFileTest : public ::testing::Test {
 protected:
  // A new file of 300 bytes, open for reading and writing.
  std::unique_ptr<DosStream> OpenFileOf300() {
    // The stream comes back positioned at the end, 300, so a test that needs another place has to
    // move it. The status uses EXPECT_EQ because ASSERT_EQ needs a function that returns void.
    auto stream = std::make_unique<DosStream>(DosText(dir_ / "DATA.BIN"), kCreateOrTruncate);
    const std::string bytes = Pattern(300);
    stream->WriteExact(bytes.data(), 300);
    EXPECT_EQ(stream->Status(), StatusOk);
    return stream;
  }

  // A member of the fixture, so it outlives the streams in the test bodies.
  ScratchDir dir_;
};

TEST_F(DosStreamFileTest, CreateCutsAnExistingFileToLengthZero) {
  dir_.Write("BMPS.RES", Pattern(1000));
  DosStream stream(DosText(dir_ / "BMPS.RES"), kCreateOrTruncate);
  ASSERT_EQ(stream.Status(), StatusOk);
  EXPECT_EQ(stream.GetSize(), 0);
  EXPECT_EQ(dir_.Read("BMPS.RES"), "");
}

TEST_F(DosStreamFileTest, GetSizeKeepsThePosition) {
  auto stream = OpenFileOf300();
  stream->Seek(100);
  // A size found by moving to the end would lose the position unless it is put back; the next Read
  // must yield byte 100.
  EXPECT_EQ(stream->GetSize(), 300);
  EXPECT_EQ(stream->GetPos(), 100);
  char byte = 0;
  EXPECT_EQ(stream->Read(&byte, 1), 1);
  EXPECT_EQ(byte, Pattern(300)[100]);
  EXPECT_EQ(stream->Status(), StatusOk);
}

TEST_F(DosStreamFileTest, SeekBeforeTheStartMovesToTheStart) {
  auto stream = OpenFileOf300();
  stream->Seek(-1);
  EXPECT_EQ(stream->GetPos(), 0);
  EXPECT_EQ(stream->Status(), StatusOk);
  EXPECT_EQ(stream->ErrorInfo(), 0);
}

TEST_F(DosStreamFileTest, TruncateCutsAtThePosition) {
  auto stream = OpenFileOf300();
  stream->Seek(100);
  stream->Truncate();
  EXPECT_EQ(stream->Status(), StatusOk);
  EXPECT_EQ(stream->GetSize(), 100);
  EXPECT_EQ(dir_.Read("DATA.BIN"), Pattern(100));
}

TEST_F(DosStreamFileTest, WriteBeyondTheEndExtendsTheFile) {
  auto stream = OpenFileOf300();
  // Moving past the end is no error by itself. The write at 400 makes the length 401, and bytes
  // 300 to 399 read as zeros.
  stream->Seek(400);
  EXPECT_EQ(stream->Status(), StatusOk);
  EXPECT_EQ(stream->Write("Z", 1), 1);
  EXPECT_EQ(stream->GetSize(), 401);
  EXPECT_EQ(dir_.Read("DATA.BIN"), Pattern(300) + std::string(100, '\0') + "Z");
}

// A long file is handed to the disk while it is written: the requests
// must not disturb the content or the position, even after a move back.
TEST_F(DosStreamFileTest, AFileOfSomeMegabytesKeepsEveryByteAndItsPosition) {
  DosStream stream(DosText(dir_ / "BMPS.RES"), kCreateOrTruncate);
  const std::string piece = Pattern(4096);
  std::string expected;
  for (int k = 0; k < 800; ++k) {
    stream.WriteExact(piece.data(), static_cast<std::uint16_t>(piece.size()));
    expected += piece;
    // By now 401 pieces, 1642496 bytes, are written. After the two bytes at 2 the position is 4,
    // so without the move back the next piece would overwrite the start.
    if (k == 400) {
      stream.Seek(2);
      stream.WriteExact("RZ", 2);
      expected.replace(2, 2, "RZ");
      stream.Seek(static_cast<std::int32_t>(expected.size()));
    }
  }
  EXPECT_EQ(stream.Status(), StatusOk);
  EXPECT_EQ(stream.GetPos(), static_cast<std::int32_t>(expected.size()));
  // EXPECT_TRUE keeps a mismatch from printing megabytes of text.
  EXPECT_TRUE(dir_.Read("BMPS.RES") == expected);
}

TEST_F(DosStreamFileTest, ReadYieldsTheTrueCountAndNothingAtTheEnd) {
  auto stream = OpenFileOf300();
  stream->Seek(280);
  std::array<char, 54> buffer{};
  // 20 bytes remain after 280, so the first Read is short and the second gets 0; neither counts as
  // an error.
  EXPECT_EQ(stream->Read(buffer.data(), 54), 20);
  EXPECT_EQ(stream->Read(buffer.data(), 54), 0);
  EXPECT_EQ(stream->Status(), StatusOk);
}

TEST_F(DosStreamFileTest, DestroyingTheStreamClosesTheFile) {
  auto stream = OpenFileOf300();
  // The number is kept before the stream goes. Nothing may be opened between the reset and the
  // second SeekFile, or the host could hand out the same number again.
  const int handle = stream->Handle();
  ASSERT_TRUE(platform::SeekFile(handle, 0, platform::SeekOrigin::Current).ok());
  stream.reset();
  EXPECT_EQ(platform::SeekFile(handle, 0, platform::SeekOrigin::Current).dosError,
            platform::kDosInvalidHandle);
}

TEST_F(DosStreamFileTest, ReopenAfterAFailedOpenStartsWithoutError) {
  dir_.Write("HULLSPEC.DAT", "hull");
  DosStream stream(DosText(dir_ / "missing.dat"), kOpenReadOnly);
  ASSERT_EQ(stream.Status(), OpenError);
  // If the old OpenError were not cleared here, the Read below would return 0.
  stream.Reopen(DosText(dir_ / "hullspec.dat"), kOpenReadOnly);
  EXPECT_EQ(stream.Status(), StatusOk);
  EXPECT_EQ(stream.ErrorInfo(), 0);
  std::array<char, 4> buffer{};
  EXPECT_EQ(stream.Read(buffer.data(), 4), 4);
  EXPECT_EQ(std::string(buffer.data(), 4), "hull");
}

// A full disk is not an error of Write: it yields a short count, and
// WriteExact turns that into WriteError.
TEST_F(DosStreamFileTest, FullDeviceGivesAShortCount) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // Writes to this Linux device fail as on a full disk. The link gives it a name inside the
  // scratch directory.
  fs::create_symlink("/dev/full", dir_ / "FULL.RES");
  DosStream stream(DosText(dir_ / "full.res"), kCreateOrTruncate);
  ASSERT_EQ(stream.Status(), StatusOk);
  const std::string bytes = Pattern(512);
  EXPECT_EQ(stream.Write(bytes.data(), 512), 0);
  EXPECT_EQ(stream.Status(), StatusOk);
  stream.WriteExact(bytes.data(), 512);
  EXPECT_EQ(stream.Status(), WriteError);
  EXPECT_EQ(stream.ErrorInfo(), 0);
}

// --- the name given to DOS ---------------------------------------------------

struct NameCutCase {
  const char* name;
  std::size_t fileNameLength;  // of the full path of the file on disk
  std::size_t openedLength;    // of the name given to the stream
  std::uint16_t mode;
  bool opens;
};
void PrintTo(const NameCutCase& c, std::ostream* os) { *os << c.name; }

class DosStreamNameCutTest : public ::testing::TestWithParam<NameCutCase> {};

// DOS is given the name in an 80-byte buffer: 79 characters and a NUL.
TEST_P(DosStreamNameCutTest, UsesAtMostTheFirst79Characters) {
  const NameCutCase& c = GetParam();
  ScratchDir dir;
  const std::string base = dir.path().string() + "/";
  // At least two characters of the file name must fall within the first 79, or the cut would come
  // too close to the directory part.
  if (base.size() + 2 > 79) GTEST_SKIP() << "scratch directory path too long";
  // Ten characters longer than the name to open, so that the name on disk and the name given are
  // both starts of one string.
  const std::string full = base + std::string(c.openedLength + 10 - base.size(), 'n');
  const std::string onDisk = full.substr(0, c.fileNameLength);
  if (c.mode == kOpenReadOnly) testing::WriteFileBytes(onDisk, "pic");

  DosStream stream(full.substr(0, c.openedLength), c.mode);

  if (!c.opens) {
    EXPECT_EQ(stream.Status(), OpenError);
    EXPECT_EQ(stream.ErrorInfo(), 2);
    return;
  }
  ASSERT_EQ(stream.Status(), StatusOk);
  if (c.mode == kCreateOrTruncate) stream.Write("pic", 3);
  // In LongerCut a name of 85 characters finds the file of 79. The bytes are read while the stream
  // is still open, so Write has to have handed them to the host by then.
  EXPECT_EQ(testing::ReadFileBytes(full.substr(0, 79)), "pic");
  EXPECT_EQ(Tree(dir).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, DosStreamNameCutTest,
                         ::testing::Values(NameCutCase{"Exactly79", 79, 79, kOpenReadOnly, true},
                                           NameCutCase{"LongerCut", 79, 85, kOpenReadOnly, true},
                                           // The 80th character is lost, so
                                           // the file of 80 is not found.
                                           NameCutCase{"FileOf80", 80, 80, kOpenReadOnly, false},
                                           NameCutCase{"CreateCut", 79, 85, kCreateOrTruncate,
                                                       true}),
                         [](const auto& param) { return std::string(param.param.name); });

struct CaseMatchCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> before;  // files on disk
  std::string dosName;                                      // relative, with backslashes
  std::uint16_t mode;
  std::string readBack;                                    // opening: what the stream reads
  std::vector<std::pair<std::string, std::string>> after;  // creating: "new" written
};
void PrintTo(const CaseMatchCase& c, std::ostream* os) { *os << c.name; }

class DosStreamCaseTest : public ::testing::TestWithParam<CaseMatchCase> {};

// Whether two of the files differ only in the case of their names.
bool NamesDifferOnlyInCase(const std::vector<std::pair<std::string, std::string>>& files) {
  std::set<std::string> folded;
  for (const auto& [path, bytes] : files) {
    std::string name = path;
    // ASCII letters alone are folded: kv.res and KV.RES both become kv.res, and the second insert
    // fails, which reveals the pair.
    for (char& ch : name) {
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    if (!folded.insert(name).second) return true;
  }
  return false;
}

TEST_P(DosStreamCaseTest, MatchesEachComponentWithoutRegardToCase) {
  const CaseMatchCase& c = GetParam();
  if (NamesDifferOnlyInCase(c.before) && !testing::HostNamesAreCaseSensitive()) {
    GTEST_SKIP() << "names that differ only in case are one file on this host";
  }
  ScratchDir dir;
  for (const auto& [path, bytes] : c.before) dir.Write(path, bytes);

  DosStream stream(DosText(dir.path()) + "\\" + c.dosName, c.mode);
  ASSERT_EQ(stream.Status(), StatusOk) << "ErrorInfo " << stream.ErrorInfo();
  // Opening for reading must leave the tree as it was; creation replaces this expectation with the
  // after list.
  std::map<std::string, std::string> expected(c.before.begin(), c.before.end());
  if (c.mode == kOpenReadOnly) {
    std::array<char, 32> buffer{};
    const std::uint16_t n = stream.Read(buffer.data(), 32);
    EXPECT_EQ(std::string(buffer.data(), n), c.readBack);
  } else {
    stream.Write("new", 3);
    expected = {c.after.begin(), c.after.end()};
  }
  EXPECT_EQ(Tree(dir), expected);
}

// Capital K sorts before small k in byte order, so Kv.res wins over kV.RES. CreateReusesAMatch
// keeps the name on disk, BMPS.RES, and replaces its contents. In the last case OUT matches the
// directory Out, while the new file is named Bmps.Res as given.
INSTANTIATE_TEST_SUITE_P(
    Cases, DosStreamCaseTest,
    ::testing::Values(
        CaseMatchCase{"LastComponent", {{"KV.RES", "host"}}, "kv.res", kOpenReadOnly, "host", {}},
        CaseMatchCase{"EveryComponent",
                      {{"Games/Korvath/VPL1.BMP", "ship"}},
                      "GAMES\\korvath\\vpl1.bmp",
                      kOpenReadOnly,
                      "ship",
                      {}},
        CaseMatchCase{"ExactNameFirst",
                      {{"kv.res", "lower"}, {"KV.RES", "upper"}},
                      "KV.RES",
                      kOpenReadOnly,
                      "upper",
                      {}},
        // Neither is exact: the smallest name in byte order, whatever the
        // order of the directory.
        CaseMatchCase{"SeveralMatches",
                      {{"kV.RES", "second"}, {"Kv.res", "first"}},
                      "KV.res",
                      kOpenReadOnly,
                      "first",
                      {}},
        CaseMatchCase{"CreateReusesAMatch",
                      {{"BMPS.RES", "old contents"}},
                      "bmps.res",
                      kCreateOrTruncate,
                      "",
                      {{"BMPS.RES", "new"}}},
        CaseMatchCase{"CreateKeepsANewNameAsGiven",
                      {{"Out/kv.res", "host"}},
                      "OUT\\Bmps.Res",
                      kCreateOrTruncate,
                      "",
                      {{"Out/kv.res", "host"}, {"Out/Bmps.Res", "new"}}}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace pictorix
