#pragma once

#include "pictorix_version.h"

namespace pictorix {

// What `pictorix --help` prints.
inline constexpr char kUsageText[] =
    "Usage: pictorix [--list] [--quality=classic|fine] [--fit=none|contain|cover|fill]\n"
    "                [KVH-DIRECTORY SOURCE-DIRECTORY OPTIONS [HULLSPEC] [CONTROL-FILE] OUTPUT]\n"
    "\n"
    "Converts pictures (BMP of every common kind, PNG, JPEG and GIF) into Korvath\n"
    "pictures, stores them in a resource file in the KVH directory and registers it\n"
    "in kv-res.cfg.\n"
    "Without parameters every value is asked for; with parameters they answer the\n"
    "prompts in this order:\n"
    "  KVH-DIRECTORY     the Korvath directory holding kv.res (default .)\n"
    "  SOURCE-DIRECTORY  where the picture files are (default bmp)\n"
    "  OPTIONS           option letters, in any order and case (default S)\n"
    "  HULLSPEC          only with H: hullspec.dat or the directory holding it\n"
    "  CONTROL-FILE      only with C: a file of id=file.bmp lines\n"
    "  OUTPUT            output file name without path (default bmps.res)\n"
    "\n"
    "Leading options, before the parameters, in any order, each at most once:\n"
    "  --list            shows the to-do list and what the run would find for each\n"
    "                    picture; creates, changes and registers nothing. OUTPUT may\n"
    "                    be left out, and without parameters the prompts stop after\n"
    "                    the control file\n"
    "  --quality=VALUE   classic (the default) or fine: the same members, their\n"
    "                    colours chosen and mixed to look closer to the source\n"
    "  --fit=VALUE       how a picture of another size than 105 x 93 fills the\n"
    "                    frame: none (the default: a larger one is cut to its\n"
    "                    centre, a smaller one lies top-left on black), contain\n"
    "                    (scaled to fit inside, centred on black), cover (scaled\n"
    "                    to cover the frame, its centre shown) or fill (stretched)\n"
    "\n"
    "Options:\n"
    "  S  ships                        V  do not create 16-color pictures\n"
    "  F  fighters                     H  read hullspec file\n"
    "  P  race members (\"people\")      C  read Pictorix control file\n"
    "  M  pictures missing in KV.RES   A  all of S, F, P and M\n"
    "\n"
    "Exit codes: 0 done (or nothing to do), 1 fatal error, 255 cancelled (Ctrl-C).\n"
    "\n" PICTORIX_LICENCE_LINE "\n";

}  // namespace pictorix
