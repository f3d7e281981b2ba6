// kvres: lists, checks and previews Korvath resource files.
#include <string>
#include <vector>

#include "kvres/commands.h"
#include "platform/console.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  // Before any file is opened: a picture written with standard output
  // closed must not take its place.
  pictorix::EnsureStandardHandles();
  // As in the converter: Ctrl-C, Ctrl-Break and the system's requests to
  // end remove the temporary file of a picture or kv-res.cfg being made,
  // and a file size limit or a reader that has gone fails a write instead
  // of ending the program without a word.
  pictorix::InstallInterruptHandlers();
  pictorix::StandardConsole console;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return pictorix::kvres::RunKvres(arguments, console);
}
