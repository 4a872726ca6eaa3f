// The inflate floor of a BK2 conversion: the fastest program found that does the I/O and the
// inflating a BK2's conversion cannot avoid, and nothing else. It reads the archive's directory,
// reads the compressed bytes of the movie's "Input Log.txt" with one pread(2), inflates them
// into a page-aligned block of 512 KiB at a time, checks the CRC-32 as the converter does, and
// writes each block to OUTPUT with write(2). C-style I/O throughout (no iostreams), linked as the
// converter is. Two forms: ISA-L's inflate with the CRC-32 computed as it inflates (the default
// where the build has ISA-L), and zlib's inflate followed by its crc32 (--zlib).
// Variations tried: output blocks of 128 KiB (1.03 times as long) and 4 MiB (1.3 times), reading
// the compressed bytes in 64 KiB pieces as the converter does (the same time), and for ISA-L its
// CRC-32 computed apart after each block (1.1 times as long).
//
// Usage: reelwright_inflate_floor [--zlib] MOVIE.bk2 OUTPUT
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#ifdef REELWRIGHT_HAVE_ISAL
#include <isa-l/igzip_lib.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "io/random_access.h"
#include "zip/zip_archive.h"

namespace {

constexpr std::size_t kBlock = std::size_t{512} << 10;

// The archive read with pread(2), for its directory.
class DescriptorFile final : public reelwright::io::RandomAccess {
 public:
  explicit DescriptorFile(int descriptor) : descriptor_(descriptor) {
    const off_t end = lseek(descriptor, 0, SEEK_END);
    size_ = end < 0 ? 0 : static_cast<std::uint64_t>(end);
  }
  std::uint64_t size() const override { return size_; }
  bool readAt(std::uint64_t offset, char* bytes, std::size_t size) override {
    return pread(descriptor_, bytes, size, static_cast<off_t>(offset)) ==
           static_cast<ssize_t>(size);
  }

 private:
  int descriptor_;
  std::uint64_t size_ = 0;
};

bool writeAll(int output, const unsigned char* bytes, std::size_t size) {
  return write(output, bytes, size) == static_cast<ssize_t>(size);
}

// zlib's inflate, then its crc32 over each block. Returns the CRC-32, or nothing on failure.
bool inflateWithZlib(std::vector<unsigned char>& compressed, unsigned char* block, int output,
                     std::uint32_t& crc) {
  z_stream inflating{};
  if (inflateInit2(&inflating, -MAX_WBITS) != Z_OK) return false;
  inflating.next_in = compressed.data();
  inflating.avail_in = static_cast<uInt>(compressed.size());
  uLong sum = crc32_z(0, nullptr, 0);
  int status = Z_OK;
  while (status == Z_OK) {
    inflating.next_out = block;
    inflating.avail_out = kBlock;
    status = inflate(&inflating, Z_NO_FLUSH);
    const std::size_t size = kBlock - inflating.avail_out;
    sum = crc32_z(sum, block, size);
    if (!writeAll(output, block, size)) return false;
  }
  inflateEnd(&inflating);
  crc = static_cast<std::uint32_t>(sum);
  return status == Z_STREAM_END;
}

#ifdef REELWRIGHT_HAVE_ISAL
// ISA-L's inflate, the CRC-32 computed as it writes each block.
bool inflateWithIsal(std::vector<unsigned char>& compressed, unsigned char* block, int output,
                     std::uint32_t& crc) {
  const auto state = std::make_unique<inflate_state>();
  isal_inflate_init(state.get());
  state->crc_flag = ISAL_GZIP_NO_HDR;
  state->next_in = compressed.data();
  state->avail_in = static_cast<std::uint32_t>(compressed.size());
  while (state->block_state != ISAL_BLOCK_FINISH) {
    state->next_out = block;
    state->avail_out = kBlock;
    if (isal_inflate(state.get()) != ISAL_DECOMP_OK) return false;
    const std::size_t size = kBlock - state->avail_out;
    if (size == 0 && state->block_state != ISAL_BLOCK_FINISH) return false;  // cut short
    if (!writeAll(output, block, size)) return false;
  }
  crc = state->crc;
  return true;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  const bool zlib = argc == 4 && std::strcmp(argv[1], "--zlib") == 0;
  if (argc != 3 && !zlib) {
    std::fprintf(stderr, "usage: reelwright_inflate_floor [--zlib] MOVIE.bk2 OUTPUT\n");
    return 2;
  }
  const int input = open(argv[argc - 2], O_RDONLY);
  const int output = open(argv[argc - 1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (input < 0 || output < 0) return 1;
  DescriptorFile file(input);
  reelwright::zip::ZipArchive archive(file);
  const reelwright::zip::ZipEntry* log = archive.find("Input Log.txt");
  std::uint64_t offset = 0;
  if (log == nullptr || log->method != 8 ||
      archive.dataOffset(*log, offset) != reelwright::zip::ZipError::none) {
    return 1;
  }
  std::vector<unsigned char> compressed(static_cast<std::size_t>(log->compressedSize));
  if (pread(input, compressed.data(), compressed.size(), static_cast<off_t>(offset)) !=
      static_cast<ssize_t>(compressed.size())) {
    return 1;
  }
  const std::unique_ptr<unsigned char, decltype(&std::free)> block(
      static_cast<unsigned char*>(std::aligned_alloc(4096, kBlock)), &std::free);
  std::uint32_t crc = 0;
#ifdef REELWRIGHT_HAVE_ISAL
  const bool inflated = zlib ? inflateWithZlib(compressed, block.get(), output, crc)
                             : inflateWithIsal(compressed, block.get(), output, crc);
#else
  const bool inflated = inflateWithZlib(compressed, block.get(), output, crc);
#endif
  return inflated && crc == log->crc && close(output) == 0 ? 0 : 1;
}
