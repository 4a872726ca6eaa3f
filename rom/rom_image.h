// The hashes of an NES ROM image: FCEUX's checksum, which an FM2 movie carries, and the digests
// a BizHawk movie may name its ROM by.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "io/byte_stream.h"

namespace reelwright::rom {

// The bytes of a ROM image, read in order from the start again as often as its hashing needs.
class RomBytes : public io::Source {
 public:
  // Makes the next read begin at the image's first byte; false when that can't be done.
  virtual bool restart() = 0;
};

struct RomHashes {
  // The MD5 FCEUX computes of the image's PRG and CHR data (16 bytes): the FM2's romChecksum.
  std::string fceuxMd5;
  // Every digest the image is known by, as bytes: the whole file's MD5 and SHA-1, the same of
  // an iNES image without its 16-byte header, and FCEUX's MD5.
  std::vector<std::string> digests;
};

enum class RomError {
  none,
  readFailed,  // the image's bytes could not be read
  notImage,    // not an NES ROM image FCEUX would load, or one declaring more data than any has
};

// Whether a file that begins with `start` (its first 16 bytes where it has them) is an NES ROM
// image: iNES or NES 2.0, UNIF, FDS with its header or without.
bool isRomImage(std::string_view start);

// Reads the image in `bytes` with bounded memory and computes its hashes: once, or for a UNIF
// image or an FDS image without a header, twice. May throw std::bad_alloc.
RomError hashRomImage(RomBytes& bytes, RomHashes& hashes);

// Whether `hex`, the hex digits of a digest (in either letter case), is one of the image's.
bool isKnownBy(const RomHashes& hashes, std::string_view hex);

}  // namespace reelwright::rom
