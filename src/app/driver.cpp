#include "app/driver.h"

#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/command_line.h"
#include "app/conversion_run.h"
#include "app/earlier_output.h"
#include "app/options.h"
#include "app/todo_listing.h"
#include "app/writer_sink.h"
#include "console/dialogue.h"
#include "console/progress.h"
#include "hostcfg/resource_config.h"
#include "picture/converter.h"
#include "picture/picture_report.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/process.h"
#include "resource/game_files.h"
#include "resource/resource_writer.h"
#include "stream/dos_stream.h"
#include "stream/error_reason.h"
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
  if (const std::string unknown = UnknownOptionLetters(settings.optionLetters); !unknown.empty()) {
    dialogue.Warning("Unknown option letters `" + unknown + "' -- ignored.");
  }

  // From here on every file path is a directory text plus a file name.
  // The texts stay whole: each path is tested against the 79-character
  // limit where it is first used.
  settings.sourceDirectoryAsGiven = settings.sourceDirectory;
  settings.sourceDirectory = JoinedPath(settings.sourceDirectory, "");
  settings.hostDirectory = JoinedPath(settings.hostDirectory, "");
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
    settings.outputFileName = WithDefaultExtension(settings.outputFileName, "res", false);
    settings.outputNamed = true;
  }
  if (dialogue.CommandLineMode() && dialogue.ParametersLeft()) {
    Fatal("Too many parameters on command line.");
  }

  console.WriteLine("");
  console.WriteLine("- Scanning KV.RES...");
  ScanHostResources(settings.hostDirectory, SelectionOf(settings.options), todo);
  FindSavedPictures(settings.sourceDirectory, todo);
  return todo;
}

// The output file replaces whatever file of its name the Korvath folder
// holds: it must never be the game's own resource file or the list the
// output is about to be registered in, under whatever name, case or link
// it is reached.
bool IsAKorvathFile(const RunSettings& settings, const platform::ReplaceTarget& output) {
  return output.IsSameFileAs(settings.hostDirectory + kGameResourceName) ||
         output.IsSameFileAs(settings.hostDirectory + kResourceConfigName);
}

std::string OutputPath(const RunSettings& settings) {
  return settings.hostDirectory + settings.outputFileName;
}

// The output file as the checks before converting found it.
struct CheckedOutput {
  std::optional<platform::ReplaceTarget> target;  // none when no file can be made there
  int whyNot = 0;                                 // the DOS error number why not
  EarlierOutput earlier = EarlierOutput::Absent;  // what the output name holds now
};

// What would end a run before its first picture, raised the same way for a
// run and for a listing: everything the conversion needs from the disk is
// there and nameable before the output file is made, so that a mistake
// changes nothing. The output file is resolved here once, links followed,
// and every check and the replace itself go through that one resolution:
// a link swapped in at its name later is replaced, never followed.
CheckedOutput CheckBeforeConverting(const RunSettings& settings) {
  RequireWholePath(settings.sourceDirectory);
  if (!platform::FolderExists(settings.sourceDirectory)) {
    Fatal("Source directory `" + settings.sourceDirectoryAsGiven + "' does not exist");
  }
  // A listing without an output name checks what does not depend on it.
  const std::string output = OutputPath(settings);
  if (settings.outputNamed) RequireWholePath(output);
  RequireWholePath(settings.hostDirectory + kResourceConfigName);
  if (!settings.outputNamed) return {};
  if (!ResourceConfigCanHold(settings.outputFileName)) {
    Fatal("Output file name `" + settings.outputFileName +
          "' holds a blank, a tab, `;' or a control character -- kv-res.cfg cannot list it");
  }
  // None when no file can be made there at all; the creation says so.
  CheckedOutput checked;
  checked.target = platform::ReplaceTarget::Resolve(output, &checked.whyNot);
  if (!checked.target) return checked;
  if (IsAKorvathFile(settings, *checked.target)) {
    Fatal("Output file `" + output + "' would replace a file of Korvath");
  }
  checked.earlier = InspectEarlierOutput(*checked.target);
  if (checked.earlier == EarlierOutput::Foreign) {
    Fatal("`" + output + "' is not a picture file made by this program -- not replaced.");
  }
  return checked;
}

// The output file, made under a temporary name beside the file it
// replaces and put in its place only when it is complete.
struct OutputFile {
  std::unique_ptr<platform::PendingFile> pending;
  std::unique_ptr<ResourceWriter> writer;  // closes the file before `pending` ends
};

OutputFile CreateOutputFile(const RunSettings& settings, CheckedOutput checked) {
  OutputFile output;
  int whyNot = checked.whyNot;
  if (checked.target) {
    output.pending = platform::PendingFile::Create(std::move(*checked.target), &whyNot);
  }
  if (!output.pending) {
    Fatal("Unable to create output file `" + OutputPath(settings) + "' (" + DosErrorReason(whyNot) +
          ")");
  }
  output.writer = ResourceWriter::Create(std::make_unique<DosStream>(output.pending->TakeHandle()));
  if (!output.writer) Fatal("Out of memory.");
  return output;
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
  WriteTodoListing(console, todo, settings.sourceDirectory, commandLine.fit);
  return kExitOk;
}

int RunConversion(Console& console, const CommandLine& commandLine) {
  PictureConverter converter(commandLine.quality, commandLine.fit);
  Dialogue dialogue(console, commandLine.parameters);
  RunSettings settings;
  settings.quality = commandLine.quality;
  const TodoList todo = HoldDialogue(dialogue, settings, false);
  if (!AnnounceTodoList(console, todo)) return kExitOk;
  console.WriteLine("- Converting Images...");

  CheckedOutput checked = CheckBeforeConverting(settings);
  // What a killed run left there goes once the run knows it may write.
  if (checked.target) platform::RemoveStaleTemporaryFiles(*checked.target);
  const EarlierOutput earlier = checked.earlier;
  OutputFile output = CreateOutputFile(settings, std::move(checked));
  WriterSink members(*output.writer);
  ProgressDisplay progress(console);
  progress.Start();
  const ConversionJob job{todo, settings.sourceDirectory,
                          (settings.options & kOptionNo16Colour) != 0 ? PictureForms::Only256Colours
                                                                      : PictureForms::Both,
                          settings.quality, commandLine.fit};
  const int threads = ConversionThreads(EnvironmentVariable("PICTORIX_THREADS"),
                                        std::thread::hardware_concurrency(), todo.Count());
  ConversionTally tally;
  try {
    tally = ConvertTodoList(job, threads, converter, members, progress);
  } catch (const FatalError&) {
    // The fatal line takes the bar's place, as a message line does.
    progress.Erase();
    throw;
  }
  progress.Erase();
  // An empty file is worth nothing next to the pictures of an earlier run:
  // a run that found none of its pictures leaves that file as it was.
  const std::string path = OutputPath(settings);
  if (tally.converted == 0 && earlier == EarlierOutput::PictureFile) {
    Fatal("No picture was converted; `" + path + "' was not changed.");
  }
  console.WriteLine("- Registering file with KVH...");

  const bool complete = output.writer->Done();
  int whyNot = output.writer->ErrorInfo();
  output.writer.reset();
  // A file whose writes failed never takes the place of the earlier one,
  // and nothing is registered.
  const auto writeFailed = [&] {
    Fatal("Error writing output file `" + path + "' (" + DosErrorReason(whyNot) + ")");
  };
  if (!complete || !output.pending->Flush(&whyNot)) writeFailed();
  // Everything that can wait or fail comes before either file changes:
  // the lock on kv-res.cfg, its read and its new text. An interrupt or a
  // fatal error until then leaves both files as they were; then both are
  // put in place together.
  PreparedConfigEdit registration = PrepareRegistration(
      settings.hostDirectory, settings.outputFileName, "Pictures converted with PICTORIX.EXE",
      dialogue, &output.pending->Target());
  bool placed = false;
  {
    const InterruptHold hold;
    placed = output.pending->PutInPlace(&whyNot);
    if (placed) registration.PutInPlace();
  }
  if (!placed) writeFailed();
  // The file is in place either way; only a registration that failed
  // leaves it unknown to the client, and the player must hear that.
  if (RegistrationOutcomeOf(registration.Finish(dialogue)) == RegistrationOutcome::Failed) {
    Fatal("`" + path +
          "' was written but is not registered: add its name to kv-res.cfg, or mend kv-res.cfg "
          "and run again.");
  }
  // The skip lines have scrolled away above the progress display by now.
  if (tally.skipped != 0) {
    console.WriteLine("  " + std::to_string(tally.converted) + " of " +
                      std::to_string(todo.Count()) + " pictures converted, " +
                      std::to_string(tally.skipped) + " skipped (see above).");
  }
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
    console.WriteLine(ShownText(error.what()));
    return kExitFatal;
  }
}

}  // namespace pictorix
