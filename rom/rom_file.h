// A ROM file as both emulators load one: an NES ROM image, a gzip file of one, or a zip archive
// whose first member named as a ROM is one.
#pragma once

#include <string>
#include <string_view>

#include "io/input_file.h"
#include "rom/rom_image.h"
#include "zip/inflate.h"

namespace reelwright::rom {

// A ROM file's gzip stream or zip member is inflated with the engine `inflate` chooses.

// Whether `name` ends, in any letter case, in a name both emulators load an NES ROM image from:
// ".nes", ".fds", ".unf", ".unif" or ".nez".
bool namedAsRomImage(std::string_view name);

// Whether the file in `file` (a file that can seek) is a ROM file: its
// first bytes are an NES ROM image's, or it is a gzip file whose inflated first bytes are, or a
// zip archive whose first member named ".nes", ".fds", ".nsf", ".unf", ".unif" or ".nez" (in
// any letter case) is not named ".nsf", whatever that member holds. Reads only the first bytes of
// an image. May throw std::bad_alloc.
bool isRomFile(io::InputFile& file, zip::InflateChoice inflate = zip::InflateChoice::bySize);

// Computes the hashes of the ROM image the file in `file` holds: FCEUX's MD5 and the digests of
// `kinds`. readFailed when the file, or the compressed bytes of a gzip file or a zip member,
// can't be read back, or its gzip or zip packing is damaged; notImage when it holds no NES ROM
// image, or its zip archive holds no member named as one. May throw std::bad_alloc.
RomError readRomFile(io::InputFile& file, RomHashes& hashes, unsigned kinds = kEveryDigest,
                     zip::InflateChoice inflate = zip::InflateChoice::bySize);

// Adds to `hashes`, read from the same file before, the digests of `kinds` it lacks
// (rom::addDigests). May throw std::bad_alloc.
RomError readMoreDigests(io::InputFile& file, RomHashes& hashes, unsigned kinds,
                         zip::InflateChoice inflate = zip::InflateChoice::bySize);

// Reads the bytes of the NES ROM image the file in `file` holds into `image`, unpacked as for
// readRomFile: what an emulator is given to load. The same errors as readRomFile's. May throw
// std::bad_alloc.
RomError readRomImage(io::InputFile& file, std::string& image,
                      zip::InflateChoice inflate = zip::InflateChoice::bySize);

}  // namespace reelwright::rom
