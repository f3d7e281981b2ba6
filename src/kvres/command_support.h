// What the kvres commands share: the console they answer on, the opening
// of a resource file that must be complete, the view of one directory entry
// and the writing of an output file. Each command lives in a file of its
// own (list_command.cpp, ...); commands.cpp picks one from the command line.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hostcfg/config_file.h"
#include "kvres/commands.h"
#include "kvres/resource_file.h"
#include "picture/member/picture_framing.h"
#include "platform/console.h"
#include "util/text.h"

namespace pictorix::kvres {

struct Context {
  Console& console;
  // Every line of kvres: names, paths and kv-res.cfg lines in it are shown
  // with their control bytes as "?".
  void Line(const std::string& text) { console.WriteLine(ShownText(text)); }
  int Fail(const std::string& text);
};

// A name in messages: between a grave accent and an apostrophe.
std::string Quoted(const std::string& name);

// Opens the file; null after a message when it cannot be opened or has no
// directory to work on.
std::unique_ptr<ResourceFile> OpenComplete(Context& context, const std::string& path);

// What one directory entry holds, for list and check.
struct EntryView {
  bool inside = false;
  bool readable = false;
  UnpackedPicture picture;  // without a kind for other data
};
EntryView ViewEntry(ResourceFile& file, const DirectoryEntry& entry);

// A name ending in ".png", in any case, asks for a PNG; any other for a BMP.
bool WantsPng(const std::string& path);

// False after a message when the output would take the place of
// Korvath's kv.res or kv-res.cfg in the output's folder, or of the file the
// output is made from, under whatever name, case or link reaches them.
bool MayWriteOver(Context& context, const std::string& outPath, const std::string& sourcePath);

// Writes the whole file; false after a message, also for no bytes at all
// (a picture that could not be made). An earlier file of that name stays
// as it was unless the new one is complete; only a device or a pipe is
// written in place.
bool WriteOutput(Context& context, const std::string& path, const std::string& bytes);

// A wrong command line for a known command: the error line, the command's
// own usage line and where the whole text is; yields kExitUsage.
int UsageError(Context& context, const std::string& command, const std::string& error);

// The commands, one file each.
int List(Context& context, const std::string& path);
int Check(Context& context, const std::string& path);
// The arguments after "extract": [--colours=256|16] FILE ID OUT.
int Extract(Context& context, const std::vector<std::string>& arguments);
int Sheet(Context& context, const std::string& path, const std::string& outPath);
// Takes NAME's registration out of KVH-DIR's kv-res.cfg (the resource file
// stays); waits up to `lockWait` for a run that holds the file's lock.
int Unregister(Context& context, const std::string& hostDirectory, const std::string& name,
               std::chrono::milliseconds lockWait = kConfigLockWait);

}  // namespace pictorix::kvres
