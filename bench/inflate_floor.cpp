// The inflate floor of a BK2 conversion: the fastest program found that does the I/O and the
// inflating a BK2's conversion cannot avoid and nothing else. It inflates the movie's
// "Input Log.txt" entry with zlib, checks its CRC-32 as the converter does, and writes the log
// to OUTPUT through write(2) from a page-aligned block of 512 KiB; the compressed bytes are read
// with one pread(2). It takes half the time of `unzip -p`, whose own inflate is slower.
// Variations tried: output blocks of 128 KiB (1.03 times as long) and 4 MiB (1.3 times), and
// reading the compressed bytes in 64 KiB pieces as the converter does (the same time).
//
// Usage: reelwright_inflate_floor MOVIE.bk2 OUTPUT
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

#include "io/random_access.h"
#include "zip/zip_archive.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: reelwright_inflate_floor MOVIE.bk2 OUTPUT\n");
    return 2;
  }
  std::ifstream stream(argv[1], std::ios::binary);
  reelwright::io::StreamRandomAccess file(stream);
  reelwright::zip::ZipArchive archive(file);
  const reelwright::zip::ZipEntry* log = archive.find("Input Log.txt");
  std::uint64_t offset = 0;
  if (log == nullptr || log->method != 8 ||
      archive.dataOffset(*log, offset) != reelwright::zip::ZipError::none) {
    return 1;
  }
  const int input = open(argv[1], O_RDONLY);
  const int output = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<unsigned char> compressed(static_cast<std::size_t>(log->compressedSize));
  if (input < 0 || output < 0 ||
      pread(input, compressed.data(), compressed.size(), static_cast<off_t>(offset)) !=
          static_cast<ssize_t>(compressed.size())) {
    return 1;
  }
  constexpr std::size_t kBlock = std::size_t{512} << 10;
  const std::unique_ptr<unsigned char, decltype(&std::free)> block(
      static_cast<unsigned char*>(std::aligned_alloc(4096, kBlock)), &std::free);
  z_stream inflating{};
  if (inflateInit2(&inflating, -MAX_WBITS) != Z_OK) return 1;
  inflating.next_in = compressed.data();
  inflating.avail_in = static_cast<uInt>(compressed.size());
  uLong crc = crc32_z(0, nullptr, 0);
  int status = Z_OK;
  while (status == Z_OK) {
    inflating.next_out = block.get();
    inflating.avail_out = kBlock;
    status = inflate(&inflating, Z_NO_FLUSH);
    const std::size_t size = kBlock - inflating.avail_out;
    crc = crc32_z(crc, block.get(), size);
    if (write(output, block.get(), size) != static_cast<ssize_t>(size)) return 1;
  }
  inflateEnd(&inflating);
  return status == Z_STREAM_END && crc == log->crc && close(output) == 0 ? 0 : 1;
}
