// The three sources of the to-do list, in the order the driver runs them:
// the game's hullspec.dat (option H), the control file (option C) and
// the scan of kv.res (always). The readers only read: the driver asks for
// the file names, and problems the run survives go to the warning sink.
#pragma once

#include <string_view>
#include <vector>

#include "console/warnings.h"
#include "resource/resource_format.h"
#include "todo/todo_list.h"

namespace pictorix {

// The game's hull file, the name a player normally gives.
inline constexpr char kHullSpecName[] = "hullspec.dat";

// Reads the hull file `name` (or "hullspec.dat" in the directory of that
// name) and adds ship picture 1000 + n, "vpl<n>.bmp", for every hull's
// picture number n.
void ReadHullSpecification(std::string_view name, Warnings& warnings, TodoList& todo);

// Reads the control file `name`, a text of id=file lines, and adds them.
void ReadControlFile(std::string_view name, Warnings& warnings, TodoList& todo);

// Which of the pictures that kv.res lists the scan adds.
struct ScanSelection {
  bool ships = false;         // S
  bool fighters = false;      // F
  bool raceMembers = false;   // P
  bool placeholders = false;  // M: pictures kv.res holds only as its placeholder
};

// Reads the directory of hostDirectory + "kv.res" and adds the ship, fighter
// and race-member pictures of the selection.
void ScanHostResources(std::string_view hostDirectory, const ScanSelection& selection,
                       TodoList& todo);

// Where the game's own name "vpl<n>.bmp" of an entry that the hull file or
// the scan gave is missing from `sourceDirectory` (which ends with a
// separator), the entry takes "vpl<n>.png", "vpl<n>.jpg" or "vpl<n>.jpeg",
// the first of them that is there, each matched without regard to case as
// every name is. A .bmp that is there (readable or not) wins; where none
// is there the entry keeps its .bmp name, so the run says what it always
// said. Names a control file gives stay as they are.
void FindSavedPictures(std::string_view sourceDirectory, TodoList& todo);

// The scan's decisions over one directory, in file order.
void WalkDirectory(const std::vector<DirectoryEntry>& directory, const ScanSelection& selection,
                   TodoList& todo);

}  // namespace pictorix
