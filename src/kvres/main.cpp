// kvres: lists, checks and previews Korvath resource files.
#include <string>
#include <vector>

#include "kvres/commands.h"
#include "platform/console.h"

int main(int argc, char** argv) {
  pictorix::StandardConsole console;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return pictorix::kvres::RunKvres(arguments, console);
}
