#include "app/driver.h"

#include <memory>
#include <string>
#include <thread>

#include "app/command_line.h"
#include "app/conversion_run.h"
#include "app/options.h"
#include "app/todo_listing.h"
#include "console/dialogue.h"
#include "console/progress.h"
#include "hostcfg/resource_config.h"
#include "picture/converter.h"
#include "picture/picture_report.h"
#include "picture/writer_sink.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "resource/resource_writer.h"
#include "stream/dos_stream.h"
#include "todo/sources.h"
#include "todo/todo_list.h"
#include "util/fatal.h"
#include "util/text.h"

namespace pictorix {
namespace {

// The run's settings, fixed by the dialogue.
struct RunSettings {
  std::string hostDirectory = ".";
  std::string sourceDirectory = "bmp";
  std::string optionLetters;
  std::string outputFileName = "bmps.res";
  bool outputNamed = false;  // a listing may leave the output name out
  OptionFlags options = 0;
  ConversionQuality quality = ConversionQuality::Classic;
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

ScanSelection SelectionOf(OptionFlags options) {
  ScanSelection selection;
  selection.ships = (options & kOptionShips) != 0;
  selection.fighters = (options & kOptionFighters) != 0;
  selection.raceMembers = (options & kOptionRaceMembers) != 0;
  selection.placeholders = (options & kOptionPlaceholders) != 0;
  return selection;
}

// The whole dialogue, top to bottom, and the to-do list it fills, as a run
// and a listing share them: each source is read right after its prompt, so
// its warnings stand below it, and the scan of kv.res follows the last
// prompt.
TodoList HoldDialogue(Dialogue& dialogue, RunSettings& settings, bool listing) {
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
  JoinPath(settings.sourceDirectory, "");
  JoinPath(settings.hostDirectory, "");
  settings.options = ParseOptionLetters(settings.optionLetters);

  TodoList todo;
  if (settings.options & kOptionHullSpec) {
    std::string hullSpecName = kHullSpecName;
    dialogue.Prompt(" Name of hullspec file", hullSpecName);
    ReadHullSpecification(hullSpecName, dialogue, todo);
  }
  if (settings.options & kOptionControlFile) {
    std::string controlFileName;
    dialogue.Prompt(" Name of control file", controlFileName);
    if (controlFileName.empty()) {
      console.WriteLine("  Control file not used.");
    } else {
      ReadControlFile(controlFileName, dialogue, todo);
    }
  }

  // A listing writes nothing, so it asks for the output name only when the
  // command line gives one, to check it as a run would.
  if (!listing || dialogue.ParametersLeft()) {
    dialogue.Prompt(" Output file name (without path)", settings.outputFileName);
    DefaultExtension(settings.outputFileName, "res", false);
    settings.outputNamed = true;
  }
  if (dialogue.CommandLineMode() && dialogue.ParametersLeft()) {
    Fatal("Too many parameters on command line.");
  }

  console.WriteLine("");
  console.WriteLine("- Scanning KV.RES...");
  ScanHostResources(settings.hostDirectory, SelectionOf(settings.options), todo);
  return todo;
}

// The output file is made in the Korvath folder, where creating it cuts an
// existing file to nothing: it must never be the game's own resource file or
// the list the output is about to be registered in.
bool NamesAKorvathFile(const std::string& outputFileName) {
  const std::string name = UpperCase(outputFileName);
  return name == "KV.RES" || name == "KV-RES.CFG";
}

// What would end a run before its first picture, raised the same way for a
// run and for a listing.
void CheckBeforeConverting(const RunSettings& settings) {
  if (settings.outputNamed && NamesAKorvathFile(settings.outputFileName)) {
    Fatal("Output file `" + ShortText(settings.hostDirectory + settings.outputFileName) +
          "' would replace a file of Korvath");
  }
}

std::unique_ptr<ResourceWriter> CreateOutputFile(const RunSettings& settings) {
  const std::string path = ShortText(settings.hostDirectory + settings.outputFileName);
  auto stream = std::make_unique<DosStream>(path, kCreateOrTruncate);
  if (stream->Status() != StatusOk) Fatal("Unable to create output file `" + path + "'");
  auto writer = ResourceWriter::Create(std::move(stream));
  if (!writer) Fatal("Out of memory.");
  return writer;
}

// The to-do list's count line: false when the list is empty ("Nothing to
// do!").
bool AnnounceTodoList(Console& console, const TodoList& todo) {
  if (todo.Empty()) {
    console.WriteLine("Nothing to do!");
    return false;
  }
  console.WriteLine("  To-do list contains " + IntToText(static_cast<std::int32_t>(todo.Count())) +
                    " entries.");
  return true;
}

// --list: what a run would convert and what it would find, with nothing
// created, changed or registered.
int RunListing(Console& console, const CommandLine& commandLine) {
  Dialogue dialogue(console, commandLine.parameters);
  RunSettings settings;
  const TodoList todo = HoldDialogue(dialogue, settings, true);
  if (AnnounceTodoList(console, todo)) CheckBeforeConverting(settings);
  WriteTodoListing(console, todo, settings.sourceDirectory);
  return kExitOk;
}

int RunConversion(Console& console, const CommandLine& commandLine) {
  PictureConverter converter;
  Dialogue dialogue(console, commandLine.parameters);
  RunSettings settings;
  settings.quality = commandLine.quality;
  const TodoList todo = HoldDialogue(dialogue, settings, false);
  if (!AnnounceTodoList(console, todo)) return kExitOk;
  console.WriteLine("- Converting Images...");

  CheckBeforeConverting(settings);
  std::unique_ptr<ResourceWriter> output = CreateOutputFile(settings);
  WriterSink members(*output);
  ProgressDisplay progress(console);
  progress.Start();
  const ConversionJob job{todo, settings.sourceDirectory,
                          (settings.options & kOptionNo16Colour) != 0 ? PictureForms::Only256Colours
                                                                      : PictureForms::Both};
  const int threads = ConversionThreads(EnvironmentVariable("PICTORIX_THREADS"),
                                        std::thread::hardware_concurrency(), todo.Count());
  ConvertTodoList(job, threads, converter, members, progress);
  progress.Erase();
  console.WriteLine("- Registering file with KVH...");

  const bool complete = output->Done();
  output.reset();
  // A file whose writes failed keeps its "rz" mark and is not registered.
  if (!complete) {
    Fatal("Error writing output file `" +
          ShortText(settings.hostDirectory + settings.outputFileName) + "'");
  }
  RegisterResourceFile(settings.hostDirectory, settings.outputFileName,
                       "Pictures converted with PICTORIX.EXE", dialogue);
  console.WriteLine("All done.");
  return kExitOk;
}

}  // namespace

int RunPictorix(Console& console, std::vector<std::string> parameters) {
  try {
    // A bad option ends the run before anything is shown, read or written.
    const CommandLine commandLine = ParseCommandLine(std::move(parameters));
    return commandLine.list ? RunListing(console, commandLine)
                            : RunConversion(console, commandLine);
  } catch (const FatalError& error) {
    console.Write("PICTORIX: ");
    console.WriteLine(error.what());
    return kExitFatal;
  }
}

}  // namespace pictorix
