/*
 * Turns the kvres command line into a call of one command and hands back its exit code. RunKvres
 * wraps the caller's console in a Context, and Dispatch picks the command by its first word and
 * the number of arguments after it; the work itself is done by List, Check, Extract, Sheet or
 * Unregister. A known command with a wrong count ends in UsageError, which shows that command's
 * own line, while an unknown word brings up the whole text. Exceptions derived from std::exception
 * that a command lets out stop in RunKvres and become a message and an exit code.
 */
#include "kvres/commands.h"

#include <exception>
#include <new>

#include "kvres/command_support.h"
#include "pictorix_version.h"

namespace pictorix::kvres {

// The declaration in commands.h gives this array external linkage; a const at namespace scope
// would otherwise be local to this file. PICTORIX_LICENCE_LINE is joined to its neighbours while
// compiling, so it must stay a string literal.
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
    "  kvres extract --colours=256|16 FILE ID OUT\n"
    "                                the 256-colour or the 16-colour form of the\n"
    "                                picture ID (for 1001: member 21001 or 1001)\n"
    "  kvres sheet FILE OUT          every picture on one picture, a PNG when OUT\n"
    "                                ends in .png, a 24-bit BMP when it ends in .bmp:\n"
    "                                the 256-colour and the 16-colour form of each id\n"
    "                                side by side under a caption row, the id\n"
    "                                written under the pair\n"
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

// Each command's own usage line, shown under a wrong command line for it.
struct CommandUsage {
  const char* command;
  const char* line;
};
// A command that Dispatch knows needs its row here too: without one, a wrong argument count for it
// would be reported as an unknown command. The help words and --version have no row, so "kvres
// help list" ends that way.
constexpr CommandUsage kCommandUsages[] = {
    {"list", "kvres list FILE"},
    {"check", "kvres check FILE"},
    {"extract", "kvres extract [--colours=256|16] FILE ID OUT"},
    {"sheet", "kvres sheet FILE OUT.png|OUT.bmp"},
    {"unregister", "kvres unregister KVH-DIR NAME"},
};

// The pointer leads into the constant table, so it stays valid for the whole run and is not the
// caller's to free.
const CommandUsage* FindCommand(const std::string& command) {
  for (const CommandUsage& usage : kCommandUsages) {
    if (command == usage.command) return &usage;
  }
  return nullptr;
}

// Goes straight to the console, because Context::Line is meant for single lines and shows control
// bytes as "?".
int Usage(Context& context) {
  context.console.WriteText(kUsageText);
  return kExitUsage;
}

// Each test asks for the name and the count together, so a known name with a wrong count falls
// through to the table lookup near the end. That lookup must therefore stay behind the command
// tests.
int Dispatch(Context& context, const std::vector<std::string>& arguments) {
  if (arguments.empty()) return Usage(context);
  const std::string& command = arguments.front();
  // The arguments after the command word; the empty command line has already returned, so the
  // subtraction cannot wrap.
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
  // Passed on with whatever count it has, since the option makes it three or four arguments;
  // Extract does the counting and reports its own usage errors.
  if (command == "extract") {
    return Extract(context, std::vector<std::string>(arguments.begin() + 1, arguments.end()));
  }
  if (command == "sheet" && count == 2) return Sheet(context, arguments[1], arguments[2]);
  // An empty NAME does not reach Unregister and ends as a usage error. The lock wait is left to
  // its default, kConfigLockWait.
  if (command == "unregister" && count == 2 && !arguments[2].empty()) {
    return Unregister(context, arguments[1], arguments[2]);
  }
  if (FindCommand(command) != nullptr) {
    return UsageError(context, command, "wrong number of arguments for " + command);
  }
  context.Line("kvres: unknown command " + Quoted(command));
  return Usage(context);
}

}  // namespace

int UsageError(Context& context, const std::string& command, const std::string& error) {
  context.Line("kvres: " + error);
  const CommandUsage* usage = FindCommand(command);
  // A name without a row in the table still gets an answer, the whole usage text, and the same
  // exit code.
  if (usage == nullptr) return Usage(context);
  context.Line(std::string("Usage: ") + usage->line);
  context.Line("See kvres --help for every command.");
  return kExitUsage;
}

int RunKvres(const std::vector<std::string>& arguments, Console& console) {
  Context context{console};
  // std::bad_alloc derives from std::exception, so its handler has to come first or the general
  // one would take it.
  try {
    return Dispatch(context, arguments);
  } catch (const std::bad_alloc&) {
    return context.Fail("out of memory");
  } catch (const std::exception& failure) {
    return context.Fail(failure.what());
  }
}

}  // namespace pictorix::kvres
