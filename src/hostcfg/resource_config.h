// Registration of the output file in Korvath's kv-res.cfg, the list of
// resource files that the client loads beside kv.res.
#pragma once

#include <string_view>

#include "console/warnings.h"
#include "hostcfg/config_file.h"

namespace pictorix {

// The client and a registration take a line as listing the name when the
// line, blanks at its start ignored, begins with it in any case: "bmps.res ;
// mine" and "bmps.resource" both list "bmps.res". Only the 255 characters
// of a line that the client reads count.
bool LineListsName(std::string_view line, std::string_view name);

// Whether a line of kv-res.cfg can hold the name so that the client reads
// that file back from it: the client takes a line's first word, so a
// blank, a tab or ";" would end the name early ("my ships.res" reads as
// "my"), and a control character breaks the line itself.
bool ResourceConfigCanHold(std::string_view name);

// How a registration ended. Failed means that the client will not load
// the file: a warning has said why, and kv-res.cfg is as it was.
enum class RegistrationOutcome { AlreadyListed, Added, Failed };

// Appends "name        ; comment" to hostDirectory + "kv-res.cfg" unless a
// line already begins with the name; problems go to `warnings`. In two
// steps for a run: PrepareRegistration does all but the rename of the new
// text (PreparedConfigEdit), which the run makes together with the rename
// of its output file, `output`, which kv-res.cfg must never lead to.
PreparedConfigEdit PrepareRegistration(std::string_view hostDirectory, std::string_view name,
                                       std::string_view comment, Warnings& warnings,
                                       const platform::ReplaceTarget* output);
// What the finished edit of a registration means for the client.
RegistrationOutcome RegistrationOutcomeOf(ConfigEditOutcome edit);
RegistrationOutcome RegisterResourceFile(std::string_view hostDirectory, std::string_view name,
                                         std::string_view comment, Warnings& warnings);

}  // namespace pictorix
