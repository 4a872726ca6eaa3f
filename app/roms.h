// The ROMs a run is given, with `--rom` or dropped beside the movies, read before any movie.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/run.h"
#include "front/outcome.h"
#include "front/rom_choice.h"

namespace reelwright::app {

// The arguments of a run, its ROMs taken out.
struct RunArguments {
  std::vector<std::string> roms;        // the ROM files' paths, in the order given
  std::vector<const char*> positional;  // the program's name, then the movies and the output
};

// Takes the ROMs out of the arguments: the path after each leading "--rom", or in each leading
// "--rom=PATH"; and, of two or more arguments left, each that names a ROM in the run's files
// (front::isDroppedRom: named as one, readable or not, or a regular file holding one). A zip
// archive named as a BK2 movie is a movie. The views point into `arguments`. May throw
// std::bad_alloc.
RunArguments takeRomArguments(Run& run, int argumentCount, const char* const* arguments);

// Reads the ROMs at `paths` into `roms`, in order, until one is refused: then prints "ROM file:"
// and its path, and returns its outcome (cantOpenRom or notARom). Only a regular file is
// opened, so a named pipe can't keep the run waiting. May throw std::bad_alloc.
std::optional<front::FileOutcome> readRoms(Run& run, const std::vector<std::string>& paths,
                                           std::vector<front::Rom>& roms);

}  // namespace reelwright::app
