// The ROMs a movie may be played with, and which of them it is played with.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "front/outcome.h"
#include "io/file_system.h"
#include "io/input_file.h"
#include "rom/rom_image.h"
#include "zip/inflate.h"

namespace reelwright::front {

// A ROM the movies may be played with: FCEUX's checksum is read when it is given, the digests a
// movie may name it by only when a movie names one of their kind.
struct Rom {
  // Opens the ROM's file again for the digests of `kinds` (rom::readMoreDigests); a ROM that
  // can't be read again is known by no digest not read yet.
  using ReadDigests = std::function<rom::RomError(unsigned kinds, rom::RomHashes& hashes)>;
  std::string path;  // as the user named it: a path on the console, a file's name on the page
  rom::RomHashes hashes;
  ReadDigests readDigests;
};

// Whether `rom` is known by `hex`, a digest's hex digits in either letter case, its digests of
// that kind read first when they have not been. May throw std::bad_alloc.
bool isKnownBy(Rom& rom, std::string_view hex);

// Adds `rom` to `roms` unless one of them holds the same image (the same FCEUX checksum, and the
// same MD5 of the whole image): a ROM given twice is one ROM. May throw std::bad_alloc.
void addRom(std::vector<Rom>& roms, Rom rom);

// The front end's outcome for a ROM file that rom::readRomFile refused: cantOpenRom when it
// could not be read, notARom when it holds no NES ROM image.
FileOutcome romRefused(rom::RomError error);

// Whether a file dropped beside movies, named `name` and opened as `file` (a file that
// can seek), is a ROM: named as an NES ROM image (rom::namedAsRomImage), or holding one
// (rom::isRomFile). A zip archive named as a BK2 movie (".bk2", ".tasproj") is a movie: a BK2
// holds no ROM, and its directory need not be read to tell. May throw std::bad_alloc.
bool isDroppedRom(io::InputFile& file, std::string_view name,
                  zip::InflateChoice inflate = zip::InflateChoice::bySize);

// Reads the ROM file at `path` of `files` and adds it to `roms` (addRom): FCEUX's checksum at
// once, the digests a movie may name it by only when one does (the file is opened again then).
// Only a regular file is opened, so a folder or a named pipe can't keep a run waiting. Returns
// the refusal (cantOpenRom or notARom) when it is no ROM that can be read. May throw
// std::bad_alloc.
std::optional<FileOutcome> readRomFile(io::FileSystem& files, const std::string& path,
                                       zip::InflateChoice inflate, std::vector<Rom>& roms);

struct RomChoice {
  const Rom* rom = nullptr;  // the ROM to play the movie with, if any
  std::optional<RomWarning> warning;
};

// The ROM of `roms` that a movie naming its ROM by `movieHashes` (hex digits) is played with:
// the one ROM given, whatever the movie names (warned when it names another); of several, the
// first the movie names, none when it names none of them (warned) or names no ROM. A hash that
// is not hex digits names none.
// May throw std::bad_alloc.
RomChoice chooseRom(std::vector<Rom>& roms, const std::vector<std::string>& movieHashes);

}  // namespace reelwright::front
