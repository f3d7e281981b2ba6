// The to-do sources over inputs far larger than the game's own: a
// hullspec.dat of a million records and a control file of a million
// lines, nearly all of them repeating ids already listed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "console/warnings.h"
#include "todo/sources.h"

namespace pictorix {
namespace {

// Drops every warning.
class IgnoredWarnings final : public Warnings {
 public:
  void Warning(std::string_view) override {}
};

std::string BenchFile(const char* name, const std::string& bytes) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("pictorix-bench-" + std::to_string(::getpid()) + name);
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path.string();
}

constexpr int kRecords = 1000000;

void HullspecOfAMillionRecords(benchmark::State& state) {
  std::string bytes;
  bytes.reserve(std::size_t{kRecords} * 60);
  for (int i = 0; i < kRecords; ++i) {
    std::string record(60, ' ');
    const int picture = i % 256;  // every picture number again and again
    record[30] = static_cast<char>(picture);
    record[31] = 0;
    bytes += record;
  }
  const std::string path = BenchFile("hullspec.dat", bytes);
  for (auto _ : state) {
    IgnoredWarnings warnings;
    TodoList todo;
    ReadHullSpecification(path, warnings, todo);
    benchmark::DoNotOptimize(todo.Count());
  }
  std::filesystem::remove(path);
}
BENCHMARK(HullspecOfAMillionRecords)->Unit(benchmark::kMillisecond);

void ControlFileOfAMillionLines(benchmark::State& state) {
  std::string bytes;
  for (int i = 0; i < kRecords; ++i) {
    // 5400 distinct ids fill the list; every later line repeats one.
    bytes += std::to_string(1000 + i % 5400) + "=picture.bmp\r\n";
  }
  const std::string path = BenchFile("pictorix.ctl", bytes);
  for (auto _ : state) {
    IgnoredWarnings warnings;
    TodoList todo;
    ReadControlFile(path, warnings, todo);
    benchmark::DoNotOptimize(todo.Count());
  }
  std::filesystem::remove(path);
}
BENCHMARK(ControlFileOfAMillionLines)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pictorix
