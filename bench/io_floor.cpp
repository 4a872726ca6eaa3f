// The I/O floor of a conversion: the fastest program found that makes the converter's reads and
// writes and nothing else. It reads INPUT in the converter's reads and writes exactly BYTES (the
// size of the converter's FM2) to OUTPUT in the converter's writes, spreading them over the input
// as the converter does, with a memcpy in place of converting, through read(2) and write(2)
// directly into page-aligned blocks. So a benchmark can tell what the conversion costs beyond the
// input and output it cannot avoid.
//
// Usage: reelwright_io_floor [--overlapped [--read-ahead]] [--read-bytes N] [--write-bytes N]
//                            [--align N] [--ring N] [--batch N] [--fadvise] INPUT OUTPUT BYTES
//
// One thread by default: read, copy, write, in turn, in blocks of 256 KiB. With --overlapped, a
// thread writes behind through a ring of three blocks of 512 KiB while the main thread reads and
// copies, as the converter's threads do for a BKM movie; --read-ahead adds a thread that reads
// ahead through a ring of its own, as for a BK2 movie. The other options are the variations
// tried in search of a faster floor (block sizes from 64 KiB to 2 MiB, 64-byte alignment,
// rings of more blocks whose threads sleep until a batch of them is ready, posix_fadvise). The
// fastest block size of the one-thread form differs between machines (128 KiB on one, 512 KiB on
// another, with 256 KiB within 3 % of the best on both), so it takes 256 KiB.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "floor_ring.h"

namespace {

using reelwright::bench::aligned;
using reelwright::bench::Block;
using reelwright::bench::Ring;

struct Options {
  bool overlapped = false;
  bool readAhead = false;
  std::size_t readBytes = 0;  // 0: the form's fastest
  std::size_t writeBytes = 0;
  std::size_t align = 4096;
  std::size_t ring = 3;   // blocks in each ring of the overlapped form
  std::size_t batch = 1;  // blocks a waiting thread sleeps for
  bool fadvise = false;
  const char* input = nullptr;
  const char* output = nullptr;
  std::uint64_t outputSize = 0;
};

// Reads `size` bytes or up to the end; the bytes read, or -1 on an error.
long long readFully(int fd, char* block, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = read(fd, block + got, size - got);
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<long long>(got);
}

bool writeFully(int fd, const char* block, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, block, size);
    if (n <= 0) return false;
    block += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Copies the input into the output blocks, as much output as the converter has written by each
// point of the input; `emit` takes each full block and returns the next to fill.
template <class NextRead, class Emit>
bool copyAll(const Options& options, std::uint64_t inputSize, NextRead&& nextRead, Emit&& emit,
             char* first) {
  char* out = first;
  std::size_t used = 0;
  std::uint64_t consumed = 0, produced = 0;
  for (;;) {
    const char* in = nullptr;
    const long long got = nextRead(in);
    if (got < 0) return false;
    if (got == 0) break;
    consumed += static_cast<std::uint64_t>(got);
    const auto due = static_cast<std::uint64_t>(static_cast<long double>(options.outputSize) *
                                                static_cast<long double>(consumed) /
                                                static_cast<long double>(inputSize));
    for (std::size_t from = 0; produced < due;) {
      const auto piece = static_cast<std::size_t>(
          std::min<std::uint64_t>(due - produced, static_cast<std::uint64_t>(got) - from));
      const std::size_t copied = std::min(piece, options.writeBytes - used);
      std::memcpy(out + used, in + from, copied);
      used += copied;
      produced += copied;
      from = (from + copied) % static_cast<std::size_t>(got);
      if (used == options.writeBytes) {
        out = emit(used);
        used = 0;
      }
    }
  }
  emit(used);
  return produced == options.outputSize;
}

bool oneThread(const Options& options, int input, int output, std::uint64_t inputSize) {
  const Block read = aligned(options.align, options.readBytes);
  const Block write = aligned(options.align, options.writeBytes);
  bool written = true;
  const bool copied = copyAll(
      options, inputSize,
      [&](const char*& in) {
        in = read.get();
        return readFully(input, read.get(), options.readBytes);
      },
      [&](std::size_t used) {
        written = writeFully(output, write.get(), used) && written;
        return write.get();
      },
      write.get());
  return copied && written;
}

bool overlapped(const Options& options, int input, int output, std::uint64_t inputSize) {
  Ring reads(options.ring, options.batch, options.align, options.readBytes);
  Ring writes(options.ring, options.batch, options.align, options.writeBytes);
  bool readFailed = false, writeFailed = false;
  std::thread reader([&] {
    for (std::size_t n = 0; options.readAhead; ++n) {
      reads.waitFree(n);
      const long long got = readFully(input, reads.block(n), options.readBytes);
      readFailed = got < 0;
      reads.size(n) = got < 0 ? 0 : static_cast<std::size_t>(got);
      reads.filled();
      if (got <= 0) return reads.finish();
    }
  });
  std::thread writer([&] {
    for (std::size_t n = 0;; ++n) {
      writes.waitFilled(n);
      const std::size_t size = writes.size(n);
      if (size == static_cast<std::size_t>(-1)) return;
      writeFailed = !writeFully(output, writes.block(n), size) || writeFailed;
      writes.emptied();
    }
  });
  std::size_t nextRead = 0, nextWrite = 0;
  const bool copied = copyAll(
      options, inputSize,
      [&](const char*& in) {
        in = reads.block(0);
        if (!options.readAhead) return readFully(input, reads.block(0), options.readBytes);
        if (nextRead > 0) reads.emptied();
        reads.waitFilled(nextRead);
        in = reads.block(nextRead);
        return static_cast<long long>(reads.size(nextRead++));
      },
      [&](std::size_t used) {
        writes.size(nextWrite) = used;
        writes.filled();
        writes.waitFree(++nextWrite);
        return writes.block(nextWrite);
      },
      writes.block(0));
  reads.emptied();
  reader.join();
  writes.waitFree(nextWrite);
  writes.size(nextWrite) = static_cast<std::size_t>(-1);
  writes.filled();
  writes.finish();
  writer.join();
  return copied && !readFailed && !writeFailed;
}

bool parse(int argc, char** argv, Options& options) {
  std::vector<const char*> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const bool valued = argument == "--read-bytes" || argument == "--write-bytes" ||
                        argument == "--align" || argument == "--ring" || argument == "--batch";
    if (valued && i + 1 >= argc) return false;
    if (argument == "--overlapped") {
      options.overlapped = true;
    } else if (argument == "--read-ahead") {
      options.readAhead = true;
    } else if (argument == "--fadvise") {
      options.fadvise = true;
    } else if (argument == "--read-bytes") {
      options.readBytes = std::strtoull(argv[++i], nullptr, 10);
    } else if (argument == "--write-bytes") {
      options.writeBytes = std::strtoull(argv[++i], nullptr, 10);
    } else if (argument == "--align") {
      options.align = std::strtoull(argv[++i], nullptr, 10);
    } else if (argument == "--ring") {
      options.ring = std::strtoull(argv[++i], nullptr, 10);
    } else if (argument == "--batch") {
      options.batch = std::strtoull(argv[++i], nullptr, 10);
    } else {
      paths.push_back(argv[i]);
    }
  }
  if (paths.size() != 3) return false;
  const std::size_t fastest = (options.overlapped ? std::size_t{512} : std::size_t{256}) << 10;
  if (options.readBytes == 0) options.readBytes = fastest;
  if (options.writeBytes == 0) options.writeBytes = fastest;
  options.input = paths[0];
  options.output = paths[1];
  options.outputSize = std::strtoull(paths[2], nullptr, 10);
  return options.readBytes > 0 && options.writeBytes > 0 && options.align >= 16 &&
         options.ring >= 2 && options.batch >= 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: reelwright_io_floor [--overlapped [--read-ahead]] [--read-bytes N] "
                 "[--write-bytes N] [--align N] [--ring N] [--batch N] [--fadvise] "
                 "INPUT OUTPUT BYTES\n");
    return 2;
  }
  const int input = open(options.input, O_RDONLY);
  const int output = open(options.output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (input < 0 || output < 0) return 1;
  const off_t end = lseek(input, 0, SEEK_END);
  lseek(input, 0, SEEK_SET);
  if (end <= 0) return 1;
  if (options.fadvise) posix_fadvise(input, 0, 0, POSIX_FADV_SEQUENTIAL);
  const auto inputSize = static_cast<std::uint64_t>(end);
  const bool done = options.overlapped ? overlapped(options, input, output, inputSize)
                                       : oneThread(options, input, output, inputSize);
  return done && close(output) == 0 ? 0 : 1;
}
