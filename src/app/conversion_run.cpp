#include "app/conversion_run.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "picture/member/recorded_members.h"
#include "platform/files.h"
#include "platform/process.h"
#include "stream/dos_stream.h"
#include "stream/error_reason.h"
#include "util/fatal.h"
#include "util/text.h"

namespace pictorix {
namespace {

constexpr int kMostThreads = 256;
constexpr std::size_t kAheadPerThread = 16;

// A fault of the system while a picture is opened or read (too many open
// files, no memory, a device's input/output error) says nothing about the
// picture: taken for a missing or damaged file, it would leave the picture
// out of an output that then replaces the earlier one. The run ends
// instead, before anything is changed.
void StopAtSystemFault(const DosStream& input, const char* failed, const std::string& path,
                       const TodoEntry& entry) {
  if (!platform::IsSystemFault(input.HostError())) return;
  Fatal(std::string(failed) + " file `" + path + "' for entry " + IntToText(entry.id) + " (" +
        DosErrorReason(input.ErrorInfo()) + ")");
}

PictureReport ConvertEntry(const TodoEntry& entry, const ConversionJob& job,
                           PictureConverter& converter, MemberSink& output) {
  // A path that would have to be cut names another file, not this entry's.
  const std::string path = job.sourceDirectory + entry.fileName;
  std::optional<DosStream> input;
  if (FitsDosPath(path)) input.emplace(path, kOpenReadOnly);
  if (input) StopAtSystemFault(*input, "Can't open", path, entry);
  if (!input || input->Status() != StatusOk) {
    PictureReport report;
    report.skipMessage = ShortText("  . can't open file `" + entry.fileName + "' for entry " +
                                   IntToText(entry.id) + " -- skipped this entry");
    return report;
  }
  PictureReport report = converter.ConvertFile(*input, entry.id, entry.fileName, output, job.forms);
  StopAtSystemFault(*input, "Can't read", path, entry);
  return report;
}

// The report on the console: the stage letters over the bar's next column,
// then the message line; and the entry counted.
void ShowReport(const PictureReport& report, ProgressDisplay& progress, ConversionTally& tally) {
  for (const char letter : report.stageLetters) progress.StageLetter(letter);
  if (report.skipMessage) progress.Message(*report.skipMessage);
  ++(report.skipMessage ? tally.skipped : tally.converted);
}

// The bar is never full: its total is one more than the entries.
int BarTotal(const TodoList& todo) { return static_cast<int>(todo.Count()) + 1; }

ConversionTally ConvertOnThisThread(const ConversionJob& job, PictureConverter& converter,
                                    MemberSink& output, ProgressDisplay& progress) {
  ConversionTally tally;
  for (std::size_t i = 0; i < job.todo.Count(); ++i) {
    progress.Advance(static_cast<int>(i) + 1, BarTotal(job.todo));
    ShowReport(ConvertEntry(job.todo[i], job, converter, output), progress, tally);
  }
  return tally;
}

// One converted entry waiting to be written. Slot k holds the entries k,
// k + slots, k + 2 x slots, ...; an entry is taken only once the one that
// held its slot before has been written.
struct Slot {
  bool ready = false;
  PictureReport report;
  RecordedMembers members;
  std::exception_ptr failure;
};

class ParallelConversion {
 public:
  ParallelConversion(const ConversionJob& job, int threads)
      : job_(job), slots_(kAheadPerThread * static_cast<std::size_t>(threads)) {
    // Threads begin with the mask of the thread that makes them: made
    // while the interrupts are held, no worker ever takes one.
    const InterruptHold hold;
    workers_.reserve(static_cast<std::size_t>(threads));
    try {
      for (int t = 0; t < threads; ++t) workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      // Fewer threads than asked for still do the work; none at all is
      // handled by the caller seeing no workers.
    }
  }

  ~ParallelConversion() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    takeable_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }

  bool Running() const { return !workers_.empty(); }

  ConversionTally WriteInOrder(MemberSink& output, ProgressDisplay& progress) {
    ConversionTally tally;
    for (std::size_t i = 0; i < job_.todo.Count(); ++i) {
      progress.Advance(static_cast<int>(i) + 1, BarTotal(job_.todo));
      Slot& slot = slots_[i % slots_.size()];
      {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return slot.ready; });
      }
      if (slot.failure) std::rethrow_exception(slot.failure);
      slot.members.HandOn(output);
      ShowReport(slot.report, progress, tally);
      slot.members.Clear();
      slot.report = PictureReport{};
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        slot.ready = false;
        ++written_;
      }
      takeable_.notify_all();
    }
    return tally;
  }

 private:
  void Work() {
    KeepInterruptsOffThisThread();
    PictureConverter converter(job_.quality, job_.fit);
    for (;;) {
      std::size_t entry = 0;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        takeable_.wait(lock, [&] {
          return stop_ || next_ >= job_.todo.Count() || next_ < written_ + slots_.size();
        });
        if (stop_ || next_ >= job_.todo.Count()) return;
        entry = next_++;
      }
      // The slot is this worker's alone until it is marked ready.
      Slot& slot = slots_[entry % slots_.size()];
      try {
        slot.report = ConvertEntry(job_.todo[entry], job_, converter, slot.members);
      } catch (...) {
        slot.failure = std::current_exception();
      }
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        slot.ready = true;
      }
      done_.notify_one();
    }
  }

  const ConversionJob& job_;
  std::vector<Slot> slots_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable takeable_;  // a worker may take the next entry
  std::condition_variable done_;      // an entry is ready to be written
  std::size_t next_ = 0;              // the next entry to take
  std::size_t written_ = 0;           // entries written so far
  bool stop_ = false;
};

// The value of a setting of digits only, held at kMostThreads + 1 when it
// is larger; none for anything else.
std::optional<int> WholeNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = std::min(value * 10 + (c - '0'), kMostThreads + 1);
  }
  return value;
}

}  // namespace

int ConversionThreads(const std::optional<std::string>& setting, unsigned cores,
                      std::size_t entries) {
  // The main thread writes the file and the console while the workers
  // convert; a worker on its core too would make every commit wait for the
  // scheduler (15 workers on 15 cores ran 30% to 3x slower than 14).
  const unsigned free = cores > 2 ? cores - 1 : cores;
  int threads = free == 0 ? 1 : static_cast<int>(std::min<unsigned>(free, kMostThreads));
  if (const std::optional<int> asked = setting ? WholeNumber(*setting) : std::nullopt;
      asked && *asked >= 1 && *asked <= kMostThreads) {
    threads = *asked;
  }
  // No more workers than entries.
  if (static_cast<std::size_t>(threads) > entries)
    threads = std::max<int>(1, static_cast<int>(entries));
  return threads;
}

ConversionTally ConvertTodoList(const ConversionJob& job, int threads, PictureConverter& converter,
                                MemberSink& output, ProgressDisplay& progress) {
  if (threads > 1) {
    ParallelConversion parallel(job, threads);
    if (parallel.Running()) return parallel.WriteInOrder(output, progress);
  }
  return ConvertOnThisThread(job, converter, output, progress);
}

}  // namespace pictorix
