#include "kvres/commands.h"

#include <exception>
#include <new>

#include "kvres/command_support.h"
#include "pictorix_version.h"

namespace pictorix::kvres {

const char kUsageText[] =
    "Usage: kvres COMMAND FILE [ARGUMENTS]\n"
    "       kvres unregister KVH-DIR NAME\n"
    "\n"
    "Shows what a Korvath resource file holds (kv.res, or a file the converter\n"
    "wrote, such as bmps.res) and its pictures as Korvath shows them.\n"
    "\n"
    "  kvres list FILE               the header and one line per directory entry:\n"
    "                                id, position, length and what the member is\n"
    "  kvres extract FILE ID OUT     the picture member ID (the first one with that\n"
    "                                id) as an 8-bit BMP of 105 x 93 in its colours;\n"
    "                                a PNG of its colours when OUT ends in .png\n"
    "  kvres sheet FILE OUT          every picture on one 24-bit BMP (a PNG when OUT\n"
    "                                ends in .png): the 256-colour and the 16-colour\n"
    "                                form of each id side by side, the id written\n"
    "                                under the pair\n"
    "  kvres check FILE              verifies the header, the directory, the entries\n"
    "                                and the framing of every picture member; one\n"
    "                                line per problem\n"
    "  kvres unregister KVH-DIR NAME removes the registration of the resource file\n"
    "                                NAME from KVH-DIR's kv-res.cfg: every line whose\n"
    "                                first word is NAME, in any case; every other\n"
    "                                byte stays. The resource file is not deleted\n"
    "  kvres help                    this text (also --help)\n"
    "  kvres --version               the version\n"
    "\n"
    "A member is a picture when one of its two size fields (bytes 0..3 and 4..5)\n"
    "holds 9963, the size of a 256-colour picture, or 4950, that of a 16-colour\n"
    "one; every other member is other data. On the sheet a 256-colour picture\n"
    "under id N + 20000 stands beside the 16-colour picture under id N, as the\n"
    "converter stores them; the sheet shows at most 1000 pairs.\n"
    "\n"
    "Exit codes: 0 done, 1 the file cannot be read or check found a problem\n"
    "(also for an unfinished \"rz\" file; for unregister: kv-res.cfg is missing or\n"
    "cannot be read or replaced), 2 wrong command line.\n"
    "\n" PICTORIX_LICENCE_LINE "\n";

namespace {

int Usage(Context& context) {
  context.console.WriteText(kUsageText);
  return kExitUsage;
}

int Dispatch(Context& context, const std::vector<std::string>& arguments) {
  if (arguments.empty()) return Usage(context);
  const std::string& command = arguments.front();
  const std::size_t count = arguments.size() - 1;
  if (arguments.size() == 1 &&
      (command == "help" || command == "--help" || command == "-h" || command == "/?")) {
    context.console.WriteText(kUsageText);
    return kExitDone;
  }
  if (arguments.size() == 1 && command == "--version") {
    context.Line("kvres (Pictorix) " PICTORIX_VERSION);
    return kExitDone;
  }
  if (command == "list" && count == 1) return List(context, arguments[1]);
  if (command == "check" && count == 1) return Check(context, arguments[1]);
  if (command == "extract" && count == 3) {
    return Extract(context, arguments[1], arguments[2], arguments[3]);
  }
  if (command == "sheet" && count == 2) return Sheet(context, arguments[1], arguments[2]);
  if (command == "unregister" && count == 2 && !arguments[2].empty()) {
    return Unregister(context, arguments[1], arguments[2]);
  }
  if (command == "list" || command == "check" || command == "extract" || command == "sheet" ||
      command == "unregister") {
    context.Line("kvres: wrong number of arguments for " + command);
  } else {
    context.Line("kvres: unknown command " + Quoted(command));
  }
  return Usage(context);
}

}  // namespace

int RunKvres(const std::vector<std::string>& arguments, Console& console) {
  Context context{console};
  try {
    return Dispatch(context, arguments);
  } catch (const std::bad_alloc&) {
    return context.Fail("out of memory");
  } catch (const std::exception& failure) {
    return context.Fail(failure.what());
  }
}

}  // namespace pictorix::kvres
