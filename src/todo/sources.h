// The three sources of the to-do list, in the order the driver runs them:
// the game's hullspec.dat (option H), the control file (option C) and
// the scan of kv.res (always).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "app/dialogue.h"
#include "app/options.h"
#include "resource/resource_format.h"
#include "todo/todo_list.h"

namespace pictorix {

// Asks for "hullspec.dat" (or the directory that holds it) and adds ship
// picture 1000 + n, "vpl<n>.bmp", for every hull's picture number n.
void ReadHullSpecification(Dialogue& dialogue, TodoList& todo);

// Asks for a control file of id=file lines and adds them.
void ReadControlFile(Dialogue& dialogue, TodoList& todo);

// Reads the directory of hostDirectory + "kv.res" and adds the ship, fighter
// and race-member pictures that the options S, F, P and M select.
void ScanHostResources(std::string_view hostDirectory, OptionFlags options, TodoList& todo);

// The scan's decisions over one directory, in file order.
void WalkDirectory(const std::vector<DirectoryEntry>& directory, OptionFlags options,
                   TodoList& todo);

}  // namespace pictorix
