#include "app/driver.h"

#include <memory>
#include <string>

#include "app/command_line.h"
#include "app/dialogue.h"
#include "app/options.h"
#include "app/progress.h"
#include "app/todo_listing.h"
#include "hostcfg/resource_config.h"
#include "picture/converter.h"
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

void HoldDialogue(Dialogue& dialogue, RunSettings& settings, TodoList& todo, bool listing) {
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

  todo.Clear();
  if (settings.options & kOptionHullSpec) ReadHullSpecification(dialogue, todo);
  if (settings.options & kOptionControlFile) ReadControlFile(dialogue, todo);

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

void ConvertEntry(const TodoEntry& entry, const RunSettings& settings, PictureConverter& converter,
                  ResourceWriter& output, ProgressDisplay& progress) {
  DosStream input(ShortText(settings.sourceDirectory + entry.fileName), kOpenReadOnly);
  if (input.Status() != StatusOk) {
    progress.Message(ShortText("  . can't open file `" + entry.fileName + "' for entry " +
                               IntToText(entry.id) + " -- skipped this entry"));
    return;
  }
  converter.ConvertPicture(input, entry.id, entry.fileName, output, progress, settings.options);
}

// The dialogue and the to-do list's sources, as a run and a listing share
// them: false when the list is empty ("Nothing to do!").
bool FillTodoList(Dialogue& dialogue, RunSettings& settings, TodoList& todo, bool listing) {
  Console& console = dialogue.console();
  HoldDialogue(dialogue, settings, todo, listing);
  console.WriteLine("");
  console.WriteLine("- Scanning KV.RES...");
  ScanHostResources(settings.hostDirectory, settings.options, todo);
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
  TodoList todo;
  if (FillTodoList(dialogue, settings, todo, true)) CheckBeforeConverting(settings);
  WriteTodoListing(console, todo, settings.sourceDirectory);
  return kExitOk;
}

int RunConversion(Console& console, const CommandLine& commandLine) {
  PictureConverter converter;
  Dialogue dialogue(console, commandLine.parameters);
  RunSettings settings;
  settings.quality = commandLine.quality;
  TodoList todo;
  if (!FillTodoList(dialogue, settings, todo, false)) return kExitOk;
  console.WriteLine("- Converting Images...");

  CheckBeforeConverting(settings);
  std::unique_ptr<ResourceWriter> output = CreateOutputFile(settings);
  ProgressDisplay progress(console);
  progress.Start();
  const int total = static_cast<int>(todo.Count()) + 1;  // the bar is never full
  for (std::size_t i = 0; i < todo.Count(); ++i) {
    progress.Advance(static_cast<int>(i) + 1, total);
    ConvertEntry(todo[i], settings, converter, *output, progress);
  }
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
