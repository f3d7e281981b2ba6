#include "app/driver.h"

#include <memory>
#include <string>

#include "app/dialogue.h"
#include "app/options.h"
#include "app/progress.h"
#include "hostcfg/resource_config.h"
#include "picture/converter.h"
#include "platform/files.h"
#include "platform/process.h"
#include "resource/resource_writer.h"
#include "stream/dos_stream.h"
#include "todo/sources.h"
#include "todo/todo_list.h"
#include "util/fatal.h"
#include "util/path_limit.h"
#include "util/text.h"

namespace pictorix {
namespace {

// The run's settings, fixed by the dialogue.
struct RunSettings {
  std::string hostDirectory = ".";
  std::string sourceDirectory = "bmp";
  std::string sourceDirectoryAsGiven;  // for messages: the answer as typed
  std::string optionLetters;
  std::string outputFileName = "bmps.res";
  OptionFlags options = 0;
};

void WriteOptionsMenu(Console& console) {
  console.WriteLine(",--- Options Menu ------------------------------------");
  console.WriteLine("| Which pictures do you want to replace?");
  console.WriteLine("|  S - Ships                        V - Do not create 16-color pictures");
  console.WriteLine("|  F - Fighters");
  console.WriteLine("|  P - Race members (\"people\")");
  console.WriteLine("|  M - Pictures missing in KV.RES   H - Read hullspec file");
  console.WriteLine("|  A - All of the above             C - Read Pictorix control file");
  console.WriteLine("`-----------------------------------------------------");
}

void HoldDialogue(Dialogue& dialogue, RunSettings& settings, TodoList& todo) {
  Console& console = dialogue.console();
  console.WriteLine(kBanner);
  console.WriteLine("");
  console.WriteLine("Confirm all input with [Enter]. To cancel, hit [Ctrl-C].");
  console.WriteLine("");
  dialogue.Prompt(" KVH Directory", settings.hostDirectory);
  dialogue.Prompt(" Source Directory", settings.sourceDirectory);
  WriteOptionsMenu(console);
  settings.optionLetters.assign(1, 'S');  // the default shown at its prompt
  dialogue.Prompt(" Choose options", settings.optionLetters);

  // From here on every file path is a directory text plus a file name.
  // The texts stay whole: each path is tested against the 79-character
  // limit where it is first used.
  settings.sourceDirectoryAsGiven = settings.sourceDirectory;
  settings.sourceDirectory = JoinedPath(settings.sourceDirectory, "");
  settings.hostDirectory = JoinedPath(settings.hostDirectory, "");
  settings.options = ParseOptionLetters(settings.optionLetters);

  todo.Clear();
  if (settings.options & kOptionHullSpec) ReadHullSpecification(dialogue, todo);
  if (settings.options & kOptionControlFile) ReadControlFile(dialogue, todo);

  dialogue.Prompt(" Output file name (without path)", settings.outputFileName);
  settings.outputFileName = WithDefaultExtension(settings.outputFileName, "res", false);
  if (dialogue.CommandLineMode() && dialogue.ParametersLeft()) {
    Fatal("Too many parameters on command line.");
  }
}

constexpr char kGameResourceName[] = "kv.res";
constexpr char kResourceConfigName[] = "kv-res.cfg";

// The output file replaces whatever file of its name the Korvath folder
// holds: it must never be the game's own resource file or the list the
// output is about to be registered in, under whatever name, case or link
// it is reached.
bool NamesAKorvathFile(const RunSettings& settings) {
  const std::string output = settings.hostDirectory + settings.outputFileName;
  return platform::NameSameFile(output, settings.hostDirectory + kGameResourceName) ||
         platform::NameSameFile(output, settings.hostDirectory + kResourceConfigName);
}

// Everything the conversion needs from the disk is there and nameable
// before the output file is made, so that a mistake changes nothing.
void CheckRunPaths(const RunSettings& settings) {
  RequireWholePath(settings.sourceDirectory);
  if (!platform::FolderExists(settings.sourceDirectory)) {
    Fatal("Source directory `" + settings.sourceDirectoryAsGiven + "' does not exist");
  }
  const std::string output = settings.hostDirectory + settings.outputFileName;
  RequireWholePath(output);
  RequireWholePath(settings.hostDirectory + kResourceConfigName);
  if (NamesAKorvathFile(settings)) {
    Fatal("Output file `" + output + "' would replace a file of Korvath");
  }
}

// The output file, made under a temporary name beside the file it
// replaces and put in its place only when it is complete.
struct OutputFile {
  std::unique_ptr<platform::PendingFile> pending;
  std::unique_ptr<ResourceWriter> writer;  // closes the file before `pending` ends
};

OutputFile CreateOutputFile(const RunSettings& settings) {
  const std::string path = settings.hostDirectory + settings.outputFileName;
  OutputFile output;
  output.pending = platform::PendingFile::Create(path);
  if (!output.pending) Fatal("Unable to create output file `" + path + "'");
  output.writer = ResourceWriter::Create(std::make_unique<DosStream>(output.pending->TakeHandle()));
  if (!output.writer) Fatal("Out of memory.");
  return output;
}

void ConvertEntry(const TodoEntry& entry, const RunSettings& settings, PictureConverter& converter,
                  ResourceWriter& output, ProgressDisplay& progress) {
  const auto skip = [&] {
    progress.Message(ShortText("  . can't open file `" + entry.fileName + "' for entry " +
                               IntToText(entry.id) + " -- skipped this entry"));
  };
  // A path that would have to be cut names another file, not this entry's.
  const std::string path = settings.sourceDirectory + entry.fileName;
  if (!FitsDosPath(path)) return skip();
  DosStream input(path, kOpenReadOnly);
  if (input.Status() != StatusOk) return skip();
  converter.ConvertPicture(input, entry.id, entry.fileName, output, progress, settings.options);
}

int RunMainSequence(Console& console, std::vector<std::string> parameters) {
  PictureConverter converter;
  Dialogue dialogue(console, std::move(parameters));
  RunSettings settings;
  TodoList todo;
  HoldDialogue(dialogue, settings, todo);

  console.WriteLine("");
  console.WriteLine("- Scanning KV.RES...");
  ScanHostResources(settings.hostDirectory, settings.options, todo);
  if (todo.Empty()) {
    console.WriteLine("Nothing to do!");
    return kExitOk;
  }
  console.WriteLine("  To-do list contains " + IntToText(static_cast<std::int32_t>(todo.Count())) +
                    " entries.");
  console.WriteLine("- Converting Images...");

  CheckRunPaths(settings);
  OutputFile output = CreateOutputFile(settings);
  ProgressDisplay progress(console);
  progress.Start();
  const int total = static_cast<int>(todo.Count()) + 1;  // the bar is never full
  for (std::size_t i = 0; i < todo.Count(); ++i) {
    progress.Advance(static_cast<int>(i) + 1, total);
    ConvertEntry(todo[i], settings, converter, *output.writer, progress);
  }
  progress.Erase();
  console.WriteLine("- Registering file with KVH...");

  const bool complete = output.writer->Done();
  output.writer.reset();
  // A file whose writes failed never takes the place of the earlier one,
  // and nothing is registered.
  if (!complete || !output.pending->Commit()) {
    Fatal("Error writing output file `" + settings.hostDirectory + settings.outputFileName + "'");
  }
  RegisterResourceFile(settings.hostDirectory, settings.outputFileName,
                       "Pictures converted with PICTORIX.EXE", dialogue);
  console.WriteLine("All done.");
  return kExitOk;
}

}  // namespace

int RunPictorix(Console& console, std::vector<std::string> parameters) {
  try {
    return RunMainSequence(console, std::move(parameters));
  } catch (const FatalError& error) {
    console.Write("PICTORIX: ");
    console.WriteLine(error.what());
    return kExitFatal;
  }
}

}  // namespace pictorix
