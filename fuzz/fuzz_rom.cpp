// Fuzzing the ROM reader: any bytes, as a plain, gzipped or zipped image, must be told a ROM or
// not and hashed or refused without a crash, an overflow or memory beyond its blocks; an image
// accepted always has FCEUX's 16-byte checksum and its whole file's digests.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "io/input_file.h"
#include "rom/rom_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  reelwright::io::MemoryFile told(bytes);
  reelwright::rom::isRomFile(told);
  reelwright::io::MemoryFile read(bytes);
  reelwright::rom::RomHashes hashes;
  if (reelwright::rom::readRomFile(read, hashes) == reelwright::rom::RomError::none &&
      (hashes.fceuxMd5.size() != 16 || hashes.digests.size() < 3)) {
    std::abort();
  }
  return 0;
}
