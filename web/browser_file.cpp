#include "web/browser_file.h"

#include <emscripten.h>

#include <algorithm>

namespace reelwright::web {
namespace {

// The most bytes read from the browser at a time, and the block read ahead of small reads:
// each read is a call into JavaScript, a Blob slice and a request to the browser for the file's
// bytes, whose cost is mostly per call, so a block is large (web/README.md gives the times of
// the sizes tried).
constexpr std::size_t kBlockBytes = std::size_t{16} << 20;

// clang-format off
EM_JS(double, browserFileSize, (int file), {
  return Module.reelwrightFiles[file].size;
});

// Copies `size` bytes at `offset` of the file into the module's memory at `bytes`; false when
// the browser can't read them.
EM_JS(int, browserFileRead, (int file, double offset, char* bytes, int size), {
  try {
    const blob = Module.reelwrightFiles[file].slice(offset, offset + size);
    const read = new FileReaderSync().readAsArrayBuffer(blob);
    if (read.byteLength !== size) return 0;
    HEAPU8.set(new Uint8Array(read), bytes);
    // Each read is a new ArrayBuffer, which the collector would take only long after: freed at
    // once, the blocks read from a movie of any size take no more memory than one.
    read.transfer(0);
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
    : file_(file), size_(static_cast<std::uint64_t>(browserFileSize(file))) {}

bool BrowserFile::readDirect(std::uint64_t offset, char* bytes, std::size_t size) const {
  while (size > 0) {
    const std::size_t part = std::min(size, kBlockBytes);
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
    if (size >= kBlockBytes) return readDirect(offset, bytes, size);
    // A file smaller than a block is held whole in a block of its own size.
    if (block_.empty()) {
      block_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kBlockBytes, size_)));
    }
    blockStart_ = offset;
    blockBytes_ = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockBytes, size_ - offset));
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
