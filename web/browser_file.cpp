#include "web/browser_file.h"

#include <emscripten.h>

#include <algorithm>
#include <ios>

namespace reelwright::web {
namespace {

// The bytes read from the browser at a time: each read is a call into JavaScript and a Blob
// slice, so a block is large, but small beside the page's memory.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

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
    return 1;
  } catch (error) {
    return 0;
  }
});
// clang-format on

}  // namespace

BrowserFileBuffer::BrowserFileBuffer(int file)
    : file_(file), size_(static_cast<std::uint64_t>(browserFileSize(file))) {}

void BrowserFileBuffer::readAt(std::uint64_t offset, char* bytes, std::size_t size) const {
  if (size == 0) return;
  if (browserFileRead(file_, static_cast<double>(offset), bytes, static_cast<int>(size)) == 0) {
    throw std::ios_base::failure("the browser can't read the file");
  }
}

std::uint64_t BrowserFileBuffer::position() const {
  return blockStart_ + static_cast<std::uint64_t>(gptr() - eback());
}

BrowserFileBuffer::int_type BrowserFileBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  const std::uint64_t at = position();
  if (at >= size_) return traits_type::eof();
  if (block_.empty()) block_.resize(kBlockBytes);
  const std::size_t count =
      static_cast<std::size_t>(std::min<std::uint64_t>(kBlockBytes, size_ - at));
  blockStart_ = at;
  setg(block_.data(), block_.data(), block_.data());
  readAt(at, block_.data(), count);
  setg(block_.data(), block_.data(), block_.data() + count);
  return traits_type::to_int_type(*gptr());
}

std::streamsize BrowserFileBuffer::xsgetn(char* bytes, std::streamsize count) {
  std::streamsize done = 0;
  // What the block holds first, then a large rest straight into the caller's bytes.
  const std::streamsize held = std::min<std::streamsize>(count, egptr() - gptr());
  if (held > 0) {
    std::copy_n(gptr(), held, bytes);
    gbump(static_cast<int>(held));
    done = held;
  }
  if (done == count) return done;
  const std::uint64_t at = position();
  const std::uint64_t left = at < size_ ? size_ - at : 0;
  const std::size_t wanted = static_cast<std::size_t>(count - done);
  if (wanted >= kBlockBytes) {
    const std::size_t direct = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, left));
    readAt(at, bytes + done, direct);
    blockStart_ = at + direct;
    setg(block_.data(), block_.data(), block_.data());
    return done + static_cast<std::streamsize>(direct);
  }
  while (done < count && underflow() != traits_type::eof()) {
    const std::streamsize part = std::min<std::streamsize>(count - done, egptr() - gptr());
    std::copy_n(gptr(), part, bytes + done);
    gbump(static_cast<int>(part));
    done += part;
  }
  return done;
}

BrowserFileBuffer::pos_type BrowserFileBuffer::seekoff(off_type offset,
                                                       std::ios_base::seekdir direction,
                                                       std::ios_base::openmode which) {
  std::int64_t base = 0;
  if (direction == std::ios_base::cur) base = static_cast<std::int64_t>(position());
  if (direction == std::ios_base::end) base = static_cast<std::int64_t>(size_);
  return seekpos(pos_type(off_type(base + offset)), which);
}

BrowserFileBuffer::pos_type BrowserFileBuffer::seekpos(pos_type position,
                                                       std::ios_base::openmode which) {
  const off_type at = off_type(position);
  if (!(which & std::ios_base::in) || at < 0 || static_cast<std::uint64_t>(at) > size_) {
    return pos_type(off_type(-1));
  }
  const std::uint64_t target = static_cast<std::uint64_t>(at);
  // Within the block held, the bytes are kept.
  if (target >= blockStart_ &&
      target <= blockStart_ + static_cast<std::uint64_t>(egptr() - eback()) && eback() != nullptr) {
    setg(eback(), eback() + (target - blockStart_), egptr());
  } else {
    blockStart_ = target;
    setg(block_.data(), block_.data(), block_.data());
  }
  return position;
}

}  // namespace reelwright::web
