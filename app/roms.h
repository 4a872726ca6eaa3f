// The ROMs a run is given, with `--rom` or dropped beside the movies, and which of them each
// movie is to be played with.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/outcome.h"
#include "rom/rom_image.h"

namespace reelwright::app {

// The arguments of a run, its ROMs taken out.
struct RunArguments {
  std::vector<std::string> roms;        // the ROM files' paths, in the order given
  std::vector<const char*> positional;  // the program's name, then the movies and the output
};

// Takes the ROMs out of the arguments: the path after a first argument "--rom", or in a first
// argument "--rom=PATH"; and, of two or more arguments left, each that names a regular file
// holding a ROM (rom::isRomFile). A zip archive named as a BK2 movie is a movie.
// The views point into `arguments`. May throw std::bad_alloc.
RunArguments takeRomArguments(int argumentCount, const char* const* arguments);

struct Rom {
  std::string path;
  rom::RomHashes hashes;
};

// Reads the ROMs at `paths` into `roms`, in order, until one is refused: then prints "ROM file:"
// and its path, and returns its outcome (cantOpenRom or notARom). May throw std::bad_alloc.
std::optional<FileOutcome> readRoms(const std::vector<std::string>& paths, std::vector<Rom>& roms);

struct RomChoice {
  const Rom* rom = nullptr;  // the ROM to play the movie with, if any
  std::optional<RomWarning> warning;
};

// The ROM of `roms` that a movie naming its ROM by `movieHashes` (hex digits) is played with:
// the one ROM given, whatever the movie names (warned when it names another); of several, the
// first the movie names, none when it names none of them (warned) or names no ROM. A hash that
// is not hex digits names none.
RomChoice chooseRom(const std::vector<Rom>& roms, const std::vector<std::string>& movieHashes);

}  // namespace reelwright::app
