/*
 * Checks the exact transfers, the error state and the abstract operations of Stream. ReadExact and
 * WriteExact run over a ScriptedStream that moves a set number of bytes, and tables of ExactCase
 * give the status and info before and after the call. The error tests call Error directly, one of
 * them through the global StreamErrorHook, which has to be cleared again afterwards. An operation
 * that BareStream lacks ends the process, so it runs in a child whose output and exit code are
 * compared.
 */
#include "stream/stream.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include "support/child_process.h"

namespace pictorix {
namespace {

// A stream whose transfers yield what the test tells them to, so that
// ReadExact and WriteExact can meet short and failed transfers.
class ScriptedStream final : public Stream {
 public:
  // Fills only the bytes it yields and records no error. With count 54 and readYield 30, bytes 30
  // to 53 keep their old value, so zeroes there, and the ReadError, must come from ReadExact.
  std::uint16_t Read(void* buffer, std::uint16_t count) override {
    const std::uint16_t n = count < readYield ? count : readYield;
    std::memset(buffer, 0xAB, n);
    return n;
  }
  std::uint16_t Write(const void*, std::uint16_t count) override {
    return count < writeYield ? count : writeYield;
  }
  // The largest 16-bit count, so transfers are whole until a test lowers the yield.
  std::uint16_t readYield = 0xFFFF;
  std::uint16_t writeYield = 0xFFFF;
};

// A stream that provides none of the operations left to descendants.
class BareStream final : public Stream {};

// One row for either direction. When statusBefore is StatusOk the tests make no Error call, and
// infoBefore goes unused.
struct ExactCase {
  const char* name;
  std::uint16_t count;
  std::uint16_t yield;  // what the stream's own Read or Write yields
  std::int16_t statusBefore;
  std::int16_t infoBefore;
  std::int16_t statusAfter;
  std::int16_t infoAfter;
};
void PrintTo(const ExactCase& c, std::ostream* os) { *os << c.name; }

// Differs from both 0xAB and 0x00, so each byte shows whether it was read, zeroed or left alone.
constexpr std::uint8_t kUntouched = 0xCD;
// No count in the tables may exceed this. The largest read, 54, leaves 10 bytes to catch an
// overrun.
constexpr std::size_t kBufferSize = 64;

class ReadExactTest : public ::testing::TestWithParam<ExactCase> {};

TEST_P(ReadExactTest, FillsTheBufferOrZeroesAllOfIt) {
  const ExactCase& c = GetParam();
  ScriptedStream stream;
  stream.readYield = c.yield;
  if (c.statusBefore != StatusOk) stream.Error(c.statusBefore, c.infoBefore);
  std::array<std::uint8_t, kBufferSize> buffer;
  buffer.fill(kUntouched);

  stream.ReadExact(buffer.data(), c.count);

  EXPECT_EQ(stream.Status(), c.statusAfter);
  EXPECT_EQ(stream.ErrorInfo(), c.infoAfter);
  // All or nothing: a yield of 30 for a count of 54 expects 54 zeroes. With count 0 the loop
  // expects kUntouched throughout.
  const std::uint8_t expected = c.yield >= c.count ? 0xAB : 0x00;
  for (std::size_t i = 0; i < buffer.size(); ++i) {
    // Bytes beyond the count are never touched, also when the read failed.
    EXPECT_EQ(buffer[i], i < c.count ? expected : kUntouched) << "byte " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadExactTest,
    ::testing::Values(ExactCase{"Whole", 54, 54, StatusOk, 0, StatusOk, 0},
                      // A BMP header that comes short: all 54 bytes zero, even the 30 read.
                      ExactCase{"Short", 54, 30, StatusOk, 0, ReadError, 0},
                      ExactCase{"Nothing", 54, 0, StatusOk, 0, ReadError, 0},
                      ExactCase{"ZeroCount", 0, 0, StatusOk, 0, StatusOk, 0},
                      ExactCase{"ZeroCountOnFailedStream", 0, 0, ReadError, 6, ReadError, 6},
                      // The first error stays: no ReadError with info 0 over it.
                      ExactCase{"FailedStream", 54, 0, ReadError, 6, ReadError, 6},
                      ExactCase{"FailedStreamOtherCode", 10, 0, OpenError, 2, OpenError, 2}),
    [](const auto& param) { return std::string(param.param.name); });

class WriteExactTest : public ::testing::TestWithParam<ExactCase> {};

TEST_P(WriteExactTest, RecordsAShortWrite) {
  const ExactCase& c = GetParam();
  ScriptedStream stream;
  stream.writeYield = c.yield;
  if (c.statusBefore != StatusOk) stream.Error(c.statusBefore, c.infoBefore);
  const std::array<std::uint8_t, kBufferSize> buffer{};

  stream.WriteExact(buffer.data(), c.count);

  EXPECT_EQ(stream.Status(), c.statusAfter);
  EXPECT_EQ(stream.ErrorInfo(), c.infoAfter);
}

// The names become part of the test names, so they must be unique within the suite and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteExactTest,
    ::testing::Values(ExactCase{"Whole", 64, 64, StatusOk, 0, StatusOk, 0},
                      ExactCase{"FullDisk", 64, 10, StatusOk, 0, WriteError, 0},
                      ExactCase{"Nothing", 64, 0, StatusOk, 0, WriteError, 0},
                      ExactCase{"ZeroCount", 0, 0, StatusOk, 0, StatusOk, 0},
                      ExactCase{"FailedStream", 64, 0, WriteError, 29, WriteError, 29},
                      ExactCase{"FailedOpen", 64, 0, OpenError, 3, OpenError, 3}),
    [](const auto& param) { return std::string(param.param.name); });

// Error itself keeps no first error; that the first one survives in the FailedStream rows is the
// doing of ReadExact and WriteExact.
TEST(StreamError, LaterCallOverwritesBothFields) {
  ScriptedStream stream;
  stream.Error(ReadError, 6);
  stream.Error(SeekError, 25);
  EXPECT_EQ(stream.Status(), SeekError);
  EXPECT_EQ(stream.ErrorInfo(), 25);
}

// At namespace scope because the hook lambda captures nothing and can reach only static variables.
Stream* hooked = nullptr;
std::int16_t hookedStatus = 0;

TEST(StreamError, CallsTheHookWithTheStreamOnceTheErrorIsRecorded) {
  ScriptedStream stream;
  hooked = nullptr;
  StreamErrorHook = [](Stream& s) {
    hooked = &s;
    // Copied during the call, which proves that the status was set before the hook ran.
    hookedStatus = s.Status();
  };
  stream.Error(WriteError, 0);
  // Cleared before the checks, or Error calls in later tests would still run this lambda.
  StreamErrorHook = nullptr;
  EXPECT_EQ(hooked, &stream);
  EXPECT_EQ(hookedStatus, WriteError);
}

struct AbstractCase {
  const char* name;
  std::function<void(Stream&)> call;
};
void PrintTo(const AbstractCase& c, std::ostream* os) { *os << c.name; }

class AbstractOperationTest : public ::testing::TestWithParam<AbstractCase> {};

TEST_P(AbstractOperationTest, WritesTheMessageStraightToStandardOutputAndExits255) {
  // The child exits with 0 if the body returns, so 255 shows that the operation itself ended the
  // process.
  const testing::ChildRun run = testing::RunInChild([&] {
    BareStream stream;
    GetParam().call(stream);
  });
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_EQ(run.output, std::string("Objects: Call to abstract method.\r\n"));
  // 33 characters of text plus CR and LF.
  EXPECT_EQ(run.output.size(), 35u);
}

// Static, so that the lambdas below can name it without a capture; its size matches the count of 4
// they pass.
std::uint8_t scratch[4];

INSTANTIATE_TEST_SUITE_P(
    Operations, AbstractOperationTest,
    ::testing::Values(AbstractCase{"Read", [](Stream& s) { s.Read(scratch, 4); }},
                      AbstractCase{"Write", [](Stream& s) { s.Write(scratch, 4); }},
                      // ReadExact goes through the missing Read and stops there.
                      AbstractCase{"ReadExact", [](Stream& s) { s.ReadExact(scratch, 4); }},
                      AbstractCase{"Seek", [](Stream& s) { s.Seek(0); }},
                      AbstractCase{"Truncate", [](Stream& s) { s.Truncate(); }},
                      AbstractCase{"GetPos", [](Stream& s) { s.GetPos(); }},
                      AbstractCase{"GetSize", [](Stream& s) { s.GetSize(); }}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace pictorix
