// The inflate floor of a BK2 conversion: the fastest program found that does the I/O and the
// inflating a BK2's conversion cannot avoid, and nothing else. It reads the archive's directory,
// reads the compressed bytes of the movie's "Input Log.txt" with one pread(2), inflates them
// into a page-aligned block at a time (64 KiB for a log under 4 MiB, 512 KiB for a longer one,
// as the converter's), checks the CRC-32 as the converter does, and writes each block to OUTPUT
// with write(2). C-style I/O throughout (no iostreams), linked as the converter is. Two
// programs: reelwright_inflate_floor_isal, ISA-L's inflate with the CRC-32 computed as it
// inflates, and reelwright_inflate_floor_zlib, zlib's inflate and then the converter's CRC-32 of
// its zlib engine.
// Variations tried: see bench/README.md.
//
// With --overlapped a second thread writes each block behind while the first inflates the next:
// the yardstick of what the converter's own second thread costs and saves.
//
// With --convert it is the converting floor: the movie's small entries read and inflated too,
// an FM2 header written, and each inflated block's frame lines converted by a vector shuffle
// for the one layout of the log (bench/convert_floor.h) and written as FM2, in place of the
// inflated bytes.
//
// Usage: reelwright_inflate_floor_isal [--block BYTES] [--crc-apart] [--overlapped | --convert]
//                                     [--zlib-below BYTES] MOVIE.bk2 OUTPUT
//                                     [MOVIE.bk2 OUTPUT ...]   (or _zlib)
// Several movies in one process, as the converter takes several dropped at once; the options are
// the variations tried (bench/README.md).
#include <fcntl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <unistd.h>
#include <zlib.h>

#include "zip/inflate.h"

#ifdef REELWRIGHT_FLOOR_ISAL
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#endif

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "convert_floor.h"
#include "floor_ring.h"
#include "io/byte_masks.h"
#include "io/random_access.h"
#include "zip/zip_archive.h"

namespace {

// The variations tried, chosen with options; the defaults are the fastest found.
struct Options {
  std::size_t block = 0;    // --block BYTES: the output block; 0, the fastest for the log's size
  bool overlapped = false;  // --overlapped: a second thread writes each block behind
  bool crcApart =
      false;  // --crc-apart: ISA-L's CRC-32 computed after each block, not as it inflates
  bool convert = false;  // --convert: frame lines converted and written as FM2
  // --zlib-below BYTES: ISA-L's program inflates a log under that size with zlib, as the
  // converter chooses its engine
  std::uint64_t zlibBelow = 0;
};
Options options;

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

// Where each inflated block goes: written at once, or, overlapped, handed to a thread that
// writes it behind through a ring of three blocks, as the converter's threads hand theirs.
class Output {
 public:
  Output(int descriptor, std::size_t block)
      : descriptor_(descriptor),
        block_(block),
        ring_(3, 1, 4096, block_),
        writer_(options.overlapped ? std::thread([this] { writeBehind(); }) : std::thread()) {}
  ~Output() { finish(); }
  unsigned char* block() { return reinterpret_cast<unsigned char*>(ring_.block(next_)); }
  std::size_t blockBytes() const { return block_; }
  // Converts each block's frame lines into FM2 in place of writing them.
  void convertInto(reelwright::bench::ConvertFloor* floor) { convert_ = floor; }
  // Hands the block over with `size` bytes of it inflated; false once a write has failed.
  bool emit(std::size_t size) {
    if (convert_ != nullptr) {
      convert_->take(reinterpret_cast<const char*>(block()), size);
      return true;
    }
    if (!options.overlapped) return writeAll(descriptor_, block(), size);
    ring_.size(next_) = size;
    ring_.filled();
    ring_.waitFree(++next_);
    return !failed_;
  }
  bool finish() {
    if (writer_.joinable()) {
      ring_.size(next_) = kEnd;
      ring_.filled();
      ring_.finish();
      writer_.join();
    }
    return !failed_;
  }

 private:
  static constexpr std::size_t kEnd = static_cast<std::size_t>(-1);
  void writeBehind() {
    for (std::size_t n = 0;; ++n) {
      ring_.waitFilled(n);
      const std::size_t size = ring_.size(n);
      if (size == kEnd) return;
      if (!writeAll(descriptor_, reinterpret_cast<unsigned char*>(ring_.block(n)), size)) {
        failed_ = true;
      }
      ring_.emptied();
    }
  }

  int descriptor_;
  std::size_t block_;
  reelwright::bench::Ring ring_;
  reelwright::bench::ConvertFloor* convert_ = nullptr;
  std::size_t next_ = 0;
  std::atomic<bool> failed_{false};
  std::thread writer_;  // last: it starts once the rest is made
};

// zlib's inflate, then the CRC-32 over each block as the converter's zlib engine computes it
// (folded with PCLMULQDQ where the processor has it: 2.5 times zlib's own crc32).
bool inflateWithZlib(std::vector<unsigned char>& compressed, Output& output, std::uint32_t& crc) {
  z_stream inflating{};
  if (inflateInit2(&inflating, -MAX_WBITS) != Z_OK) return false;
  inflating.next_in = compressed.data();
  inflating.avail_in = static_cast<uInt>(compressed.size());
  std::uint32_t sum = 0;
  int status = Z_OK;
  while (status == Z_OK) {
    unsigned char* const block = output.block();
    inflating.next_out = block;
    inflating.avail_out = static_cast<uInt>(output.blockBytes());
    status = inflate(&inflating, Z_NO_FLUSH);
    const std::size_t size = output.blockBytes() - inflating.avail_out;
    sum = reelwright::zip::crc32(sum, std::string_view(reinterpret_cast<const char*>(block), size));
    if (!output.emit(size)) return false;
  }
  inflateEnd(&inflating);
  crc = sum;
  return status == Z_STREAM_END;
}

#ifdef REELWRIGHT_FLOOR_ISAL
// ISA-L's inflate, the CRC-32 computed as it writes each block.
bool inflateWithIsal(std::vector<unsigned char>& compressed, Output& output, std::uint32_t& crc) {
  // One state for every movie of the process, set up again for each.
  static const auto state = std::make_unique<inflate_state>();
  isal_inflate_init(state.get());
  state->crc_flag = options.crcApart ? ISAL_DEFLATE : ISAL_GZIP_NO_HDR;
  std::uint32_t apart = 0;
  state->next_in = compressed.data();
  state->avail_in = static_cast<std::uint32_t>(compressed.size());
  while (state->block_state != ISAL_BLOCK_FINISH) {
    unsigned char* const block = output.block();
    state->next_out = block;
    state->avail_out = static_cast<std::uint32_t>(output.blockBytes());
    if (isal_inflate(state.get()) != ISAL_DECOMP_OK) return false;
    // As the converter does after ISA-L: the SSE shuffles after AVX code that left the upper
    // halves of the registers in use would wait on them.
    reelwright::io::masks::clearUpperVectorHalves();
    const std::size_t size = output.blockBytes() - state->avail_out;
    if (size == 0 && state->block_state != ISAL_BLOCK_FINISH) return false;  // cut short
    if (options.crcApart) {
      apart = crc32_gzip_refl(apart, block, size);
      reelwright::io::masks::clearUpperVectorHalves();
    }
    if (!output.emit(size)) return false;
  }
  crc = options.crcApart ? apart : state->crc;
  return true;
}
#endif

// The output block of the log of `size` bytes, as the converter's: 64 KiB under 4 MiB (for 100
// BK2 movies of 2,000 to 150,000 frames, one process a movie, 0.94 times the time of 512 KiB;
// 128 KiB 0.96), 512 KiB from there on.
std::size_t fastestBlock(std::uint64_t size) {
  return size < (std::uint64_t{4} << 20) ? std::size_t{64} << 10 : std::size_t{512} << 10;
}

// The text of the small entry `name` (stored or deflated), inflated with zlib at once; empty
// when the archive has none.
std::string smallEntry(int input, reelwright::zip::ZipArchive& archive, const char* name) {
  const reelwright::zip::ZipEntry* entry = archive.find(name);
  std::uint64_t offset = 0;
  if (entry == nullptr || archive.dataOffset(*entry, offset) != reelwright::zip::ZipError::none) {
    return {};
  }
  std::string packed(static_cast<std::size_t>(entry->compressedSize), '\0');
  if (pread(input, packed.data(), packed.size(), static_cast<off_t>(offset)) !=
      static_cast<ssize_t>(packed.size())) {
    return {};
  }
  if (entry->method == 0) return packed;
  std::string text(static_cast<std::size_t>(entry->size), '\0');
  z_stream inflating{};
  if (inflateInit2(&inflating, -MAX_WBITS) != Z_OK) return {};
  inflating.next_in = reinterpret_cast<unsigned char*>(packed.data());
  inflating.avail_in = static_cast<uInt>(packed.size());
  inflating.next_out = reinterpret_cast<unsigned char*>(text.data());
  inflating.avail_out = static_cast<uInt>(text.size());
  const int status = inflate(&inflating, Z_FINISH);
  inflateEnd(&inflating);
  const std::string_view made(text.data(), text.size());
  if (status != Z_STREAM_END || reelwright::zip::crc32(0, made) != entry->crc) return {};
  return text;
}

// The value of the header line `key`, or an empty one.
std::string headerValue(const std::string& header, const std::string& key) {
  const std::size_t at = header.find(key + " ");
  if (at == std::string::npos || (at != 0 && header[at - 1] != '\n')) return {};
  const std::size_t end = header.find_first_of("\r\n", at);
  return header.substr(at + key.size() + 1, end - at - key.size() - 1);
}

// The FM2 header of a movie of `header` whose sync settings are `settings`.
std::string fm2Header(const std::string& header, const std::string& settings) {
  const bool fourScore = settings.find("FourScore") != std::string::npos;
  const bool rightPort = !fourScore &&
                         settings.find("\"NesRightPort\":\"Unplugged") == std::string::npos &&
                         settings.find("\"RightPortConnected\":false") == std::string::npos &&
                         settings.find("\"Port2\":0") == std::string::npos;
  std::string fm2 = "version 3\r\nemuVersion 22020\r\nrerecordCount ";
  fm2.append(headerValue(header, "rerecordCount")).append("\r\npalFlag 0\r\nromFilename ");
  fm2.append(headerValue(header, "GameName"));
  fm2.append("\r\nguid 00000000-0000-0000-0000-000000000000\r\nfourscore ");
  fm2.append(fourScore ? "1" : "0").append("\r\nport0 1\r\nport1 ");
  fm2.append(fourScore || rightPort ? "1" : "0").append("\r\nport2 0\r\n");
  if (const std::string author = headerValue(header, "Author"); !author.empty()) {
    fm2.append("comment author ").append(author).append("\r\n");
  }
  return fm2;
}

// Inflates the log of the movie at `moviePath` into `outputPath`; false on any failure.
bool inflateLog(const char* moviePath, const char* outputPath) {
  const int input = open(moviePath, O_RDONLY);
  const int output = open(outputPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (input < 0 || output < 0) return false;
  DescriptorFile file(input);
  reelwright::zip::ZipArchive archive(file);
  const reelwright::zip::ZipEntry* log = archive.find("Input Log.txt");
  std::uint64_t offset = 0;
  if (log == nullptr || log->method != 8 ||
      archive.dataOffset(*log, offset) != reelwright::zip::ZipError::none) {
    return false;
  }
  // One buffer for every movie of the process, grown to the largest: a buffer of each movie's
  // own size, made as the movies grew, took fresh pages from the system for each one.
  static std::vector<unsigned char> compressed;
  compressed.resize(static_cast<std::size_t>(log->compressedSize));
  if (pread(input, compressed.data(), compressed.size(), static_cast<off_t>(offset)) !=
      static_cast<ssize_t>(compressed.size())) {
    return false;
  }
  std::uint32_t crc = 0;
  Output blocks(output, options.block != 0 ? options.block : fastestBlock(log->size));
  std::unique_ptr<reelwright::bench::ConvertFloor> floor;
  if (options.convert) {
    const std::string header = smallEntry(input, archive, "Header.txt");
    const std::string settings = smallEntry(input, archive, "SyncSettings.json");
    for (const char* small : {"Comments.txt", "Subtitles.txt"}) smallEntry(input, archive, small);
    floor = std::make_unique<reelwright::bench::ConvertFloor>(
        output, headerValue(header, "Core") != "quickerNES");
    floor->header(fm2Header(header, settings));
    blocks.convertInto(floor.get());
  }
#ifdef REELWRIGHT_FLOOR_ISAL
  const bool inflatedLog = log->size >= options.zlibBelow
                               ? inflateWithIsal(compressed, blocks, crc)
                               : inflateWithZlib(compressed, blocks, crc);
#else
  const bool inflatedLog = inflateWithZlib(compressed, blocks, crc);
#endif
  const bool inflated = inflatedLog && blocks.finish() && (floor == nullptr || floor->finish());
  close(input);
  return inflated && crc == log->crc && close(output) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  for (; first < argc && argv[first][0] == '-'; ++first) {
    if (std::strcmp(argv[first], "--crc-apart") == 0) {
      options.crcApart = true;
    } else if (std::strcmp(argv[first], "--overlapped") == 0) {
      options.overlapped = true;
    } else if (std::strcmp(argv[first], "--convert") == 0) {
      options.convert = true;
    } else if (std::strcmp(argv[first], "--zlib-below") == 0 && first + 1 < argc) {
      options.zlibBelow = std::strtoull(argv[++first], nullptr, 10);
    } else if (std::strcmp(argv[first], "--block") == 0 && first + 1 < argc) {
      options.block = std::strtoul(argv[++first], nullptr, 10);
    } else {
      break;
    }
  }
  if (argc - first < 2 || (argc - first) % 2 != 0 || options.block % 4096 != 0 ||
      (options.convert && options.overlapped)) {
    std::fprintf(stderr,
                 "usage: %s [--block BYTES] [--crc-apart] [--overlapped | --convert] [--zlib-below "
                 "BYTES] MOVIE.bk2 OUTPUT [MOVIE.bk2 OUTPUT ...]\n",
                 argv[0]);
    return 2;
  }
#if defined(__GLIBC__)
  // Each movie's buffers kept in the heap for the next, as the converter keeps them: glibc would
  // hand them back to the system and fault them in again for each movie.
  mallopt(M_MMAP_THRESHOLD, 8 << 20);
  mallopt(M_TRIM_THRESHOLD, 16 << 20);
#endif
  for (int movie = first; movie < argc; movie += 2) {
    if (!inflateLog(argv[movie], argv[movie + 1])) return 1;
  }
  return 0;
}
