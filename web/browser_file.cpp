#include "web/browser_file.h"

#include <emscripten.h>

#include <algorithm>

namespace reelwright::web {
namespace {

// The most bytes read from the browser at a time, and the block read ahead of small reads. With
// FileReaderSync each read is a call into JavaScript, a Blob slice and a request to the browser
// for the file's bytes, whose cost is mostly per call, so a block is large (web/README.md gives
// the times of the sizes tried); the reader's worker reads a piece of its shared buffer at a
// time whatever the size asked, and a block of that size keeps the memory reading takes small.
constexpr std::size_t kBlockBytes = std::size_t{16} << 20;

// clang-format off
EM_JS(double, browserFileSize, (int file), {
  return Module.reelwrightFiles[file].size;
});

// The block size: the reader's shared buffer, or kBlockBytes without it.
EM_JS(int, browserBlockBytes, (int most), {
  return Module.reelwrightShared ? Math.min(most, Module.reelwrightShared.bytes.length) : most;
});

// Copies `size` bytes at `offset` of the file into the module's memory at `bytes`; false when
// the browser can't read them. Where the page's worker shares memory with the reader's worker,
// it asks that worker and waits (web/page/reader.js); else it reads with FileReaderSync.
EM_JS(int, browserFileRead, (int file, double offset, char* bytes, int size), {
  try {
    const shared = Module.reelwrightShared;
    if (shared) {
      // In pieces of the shared buffer's size, each asked for and waited on.
      for (let done = 0; done < size;) {
        const piece = Math.min(size - done, shared.bytes.length);
        shared.control[1] = file;
        shared.control[2] = piece;
        shared.control[3] = shared.list;
        shared.offset[0] = offset + done;
        Atomics.store(shared.control, 0, 1);
        Atomics.notify(shared.control, 0);
        Atomics.wait(shared.control, 0, 1);
        const read = Atomics.load(shared.control, 0) === 2;
        if (read) HEAPU8.set(shared.bytes.subarray(0, piece), bytes + done);
        Atomics.store(shared.control, 0, 0);
        Atomics.notify(shared.control, 0);
        if (!read) return 0;
        done += piece;
      }
    } else {
      const blob = Module.reelwrightFiles[file].slice(offset, offset + size);
      const read = new FileReaderSync().readAsArrayBuffer(blob);
      if (read.byteLength !== size) return 0;
      HEAPU8.set(new Uint8Array(read), bytes);
      // Each read is a new ArrayBuffer, which the collector takes only long after; let go of
      // at once, it takes less (the page's memory is in web/README.md).
      read.transfer(0);
    }
    // How far the file has been read, for the page's progress bar.
    if (Module.reelwrightProgress) Module.reelwrightProgress(offset + size, Module.reelwrightFiles[file].size);
    return 1;
  } catch (error) {
    return 0;
  }
});
// clang-format on

}  // namespace

BrowserFile::BrowserFile(int file)
    : file_(file),
      size_(static_cast<std::uint64_t>(browserFileSize(file))),
      blockLimit_(static_cast<std::size_t>(browserBlockBytes(static_cast<int>(kBlockBytes)))) {}

bool BrowserFile::readDirect(std::uint64_t offset, char* bytes, std::size_t size) const {
  while (size > 0) {
    const std::size_t part = std::min(size, blockLimit_);
    if (browserFileRead(file_, static_cast<double>(offset), bytes, static_cast<int>(part)) == 0) {
      return false;
    }
    offset += part;
    bytes += part;
    size -= part;
  }
  return true;
}

bool BrowserFile::readAt(std::uint64_t offset, char* bytes, std::size_t size) {
  if (offset > size_ || size > size_ - offset) return false;
  if (size == 0) return true;
  const bool inBlock = offset >= blockStart_ && offset + size <= blockStart_ + blockBytes_;
  if (!inBlock) {
    // A large read goes straight into the caller's bytes; a small one (a zip archive's
    // records, a chunk of an entry) is served from a block read ahead from it.
    if (size >= blockLimit_) return readDirect(offset, bytes, size);
    // A file smaller than a block is held whole in a block of its own size.
    if (block_.empty()) {
      block_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(blockLimit_, size_)));
    }
    blockStart_ = offset;
    blockBytes_ = static_cast<std::size_t>(std::min<std::uint64_t>(blockLimit_, size_ - offset));
    if (!readDirect(blockStart_, block_.data(), blockBytes_)) {
      blockBytes_ = 0;
      return false;
    }
  }
  std::copy_n(block_.data() + (offset - blockStart_), size, bytes);
  return true;
}

io::ReadResult BrowserFile::read(char* bytes, std::size_t size) {
  const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(size, size_ - next_));
  if (!readAt(next_, bytes, count)) return {.size = 0, .ended = true, .failed = true};
  next_ += count;
  return {.size = count, .ended = next_ == size_};
}

bool BrowserFile::seek(std::uint64_t offset) {
  if (offset > size_) return false;
  next_ = offset;
  return true;
}

}  // namespace reelwright::web
