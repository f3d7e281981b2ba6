/*
 * Prepares the process, answers a lone help or version request itself, and hands any other command
 * line to RunPictorix, whose result becomes the exit code.
 */
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/usage.h"
#include "platform/console.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  pictorix::EnsureStandardHandles();
  pictorix::InstallOutOfMemoryHandler();
  pictorix::InstallInterruptHandlers();
  std::vector<std::string> parameters = pictorix::CommandLineParameters(argc, argv);
  pictorix::StandardConsole console;
  // These words count only when they stand alone: "--help" beside a second parameter goes on to
  // RunPictorix.
  if (parameters.size() == 1) {
    const std::string& only = parameters.front();
    if (only == "--help" || only == "-h" || only == "/?") {
      console.WriteText(pictorix::kUsageText);
      return pictorix::kExitOk;
    }
    if (only == "--version") {
      console.WriteLine(pictorix::kBanner);
      return pictorix::kExitOk;
    }
  }
  return pictorix::RunPictorix(console, std::move(parameters));
}
