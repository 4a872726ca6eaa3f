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

// The kinds of digests a movie may name its ROM by, each of the whole image and of an iNES image
// without its 16-byte header: a set of them is their bits.
enum DigestKind : unsigned {
  kMd5Digests = 1,
  kSha1Digests = 2,
  kEveryDigest = kMd5Digests | kSha1Digests,
};

struct RomHashes {
  // The MD5 FCEUX computes of the image's PRG and CHR data (16 bytes): the FM2's romChecksum.
  std::string fceuxMd5;
  // Every digest computed that the image is known by, as bytes: those of `kinds`, and FCEUX's
  // MD5.
  std::vector<std::string> digests;
  std::string imageMd5;  // the MD5 of the whole image, once kMd5Digests are computed
  unsigned kinds = 0;    // the DigestKinds computed
};

// The kind of digest that `hex` (hex digits) is by its length: 32 digits an MD5, 40 a SHA-1;
// 0 for any other.
unsigned digestKindOf(std::string_view hex);

enum class RomError {
  none,
  readFailed,  // the image's bytes could not be read
  notImage,    // not an NES ROM image FCEUX would load, or one declaring more data than any has
};

// Whether a file that begins with `start` (its first 16 bytes where it has them) is an NES ROM
// image: iNES or NES 2.0, UNIF, FDS with its header or without.
bool isRomImage(std::string_view start);

// Reads the image in `bytes` with bounded memory and computes its hashes: FCEUX's MD5 and the
// digests of `kinds`. Reads the image once, or for a UNIF image or an FDS image without a header
// twice. May throw std::bad_alloc.
RomError hashRomImage(RomBytes& bytes, RomHashes& hashes, unsigned kinds = kEveryDigest);

// Adds the digests of `kinds` that `hashes` lacks, reading the image in `bytes` once (FCEUX's
// MD5 is not computed again). May throw std::bad_alloc.
RomError addDigests(RomBytes& bytes, RomHashes& hashes, unsigned kinds);

// Whether `hex`, the hex digits of a digest (in either letter case), is one of the image's.
bool isKnownBy(const RomHashes& hashes, std::string_view hex);

}  // namespace reelwright::rom
