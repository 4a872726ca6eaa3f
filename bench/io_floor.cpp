// The I/O floor of a conversion: the reads and writes the converter makes, in one process, with
// a memcpy in place of converting. It reads INPUT in the converter's reads and writes exactly
// BYTES (the size of the converter's FM2) to OUTPUT in the converter's writes, spreading them
// over the input as the converter does, so that a benchmark can tell what the conversion costs
// beyond the input and output it cannot avoid.
//
// Usage: reelwright_io_floor INPUT OUTPUT BYTES
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>

#include "io/block_shape.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: reelwright_io_floor INPUT OUTPUT BYTES\n";
    return 2;
  }
  const reelwright::io::BlockShape shape;
  const std::uintmax_t inputSize = std::filesystem::file_size(argv[1]);
  const std::uintmax_t outputSize = std::strtoull(argv[3], nullptr, 10);
  std::ifstream input(argv[1], std::ios::binary);
  std::ofstream output(argv[2], std::ios::binary | std::ios::trunc);
  std::vector<char> read(shape.readBytes);
  std::vector<char> block(shape.writeBytes);
  std::size_t used = 0;
  std::uintmax_t consumed = 0;
  std::uintmax_t produced = 0;
  while (input.read(read.data(), static_cast<std::streamsize>(read.size())) || input.gcount() > 0) {
    const auto got = static_cast<std::size_t>(input.gcount());
    consumed += got;
    // As much output as the converter has written by this point of the input.
    const auto due = static_cast<std::uintmax_t>(static_cast<long double>(outputSize) *
                                                 static_cast<long double>(consumed) /
                                                 static_cast<long double>(inputSize));
    for (std::size_t from = 0; produced < due;) {
      const std::size_t piece =
          static_cast<std::size_t>(std::min<std::uintmax_t>(due - produced, got - from));
      const std::size_t copied = std::min(piece, block.size() - used);
      std::memcpy(block.data() + used, read.data() + from, copied);
      used += copied;
      produced += copied;
      from = (from + copied) % got;
      if (used == block.size()) {
        output.write(block.data(), static_cast<std::streamsize>(used));
        used = 0;
      }
    }
  }
  output.write(block.data(), static_cast<std::streamsize>(used));
  output.close();
  return output && produced == outputSize ? 0 : 1;
}
