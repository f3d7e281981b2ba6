// The conversion of the whole to-do list: one entry after another, or on
// several threads at once with the same result.
//
// With threads, workers open, read and convert pictures, each with its own
// working tables, and keep each picture's members in memory; the main
// thread alone advances the progress bar, writes to the console and writes
// the output file, taking the entries strictly in to-do order. Workers may
// run ahead of the entry being written by up to 16 entries per thread, so
// that one that is held up does not stop the others at once. Every byte on
// the console and in the file is the same as in a run on one thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "console/progress.h"
#include "picture/converter.h"
#include "picture/member/picture_encoder.h"
#include "todo/todo_list.h"

namespace pictorix {

// The number of threads that convert in a run: PICTORIX_THREADS when it
// holds a whole number from 1 to 256 (digits only), else one per core but
// the one the main thread keeps for writing (all cores on one or two), and
// never more than there are entries. 1 converts on the main thread alone.
int ConversionThreads(const std::optional<std::string>& setting, unsigned cores,
                      std::size_t entries);

struct ConversionJob {
  const TodoList& todo;
  std::string sourceDirectory;  // ends with a separator
  PictureForms forms;
  ConversionQuality quality = ConversionQuality::Classic;
  PictureFit fit = PictureFit::None;
};

// How many entries of the to-do list became pictures; the others were
// skipped, each with its message.
struct ConversionTally {
  std::size_t converted = 0;
  std::size_t skipped = 0;
};

// Converts every entry into `output`, showing each one's progress, stage
// letters and message in to-do order. `converter` serves the run on one
// thread.
ConversionTally ConvertTodoList(const ConversionJob& job, int threads, PictureConverter& converter,
                                MemberSink& output, ProgressDisplay& progress);

}  // namespace pictorix
