#include "zip/gzip_source.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <new>

#include "zip/zlib_memory.h"

namespace reelwright::zip {
namespace {

constexpr std::size_t kInputChunk = std::size_t{64} << 10;
// zlib's window bits for a gzip stream alone, with the largest window.
constexpr int kGzipOnly = MAX_WBITS + 16;

}  // namespace

GzipSource::GzipSource(io::Source& compressed)
    : compressed_(compressed), input_(new char[kInputChunk]) {
  allocateFromOperatorNew(stream_);
  const int status = inflateInit2(&stream_, kGzipOnly);
  assert(status == Z_OK || status == Z_MEM_ERROR);
  if (status != Z_OK) throw std::bad_alloc();
}

GzipSource::~GzipSource() { inflateEnd(&stream_); }

bool GzipSource::refill() {
  const io::ReadResult got = compressed_.read(input_.get(), kInputChunk);
  if (got.failed) return false;
  inputEnded_ = got.ended;
  stream_.next_in = reinterpret_cast<Bytef*>(input_.get());
  stream_.avail_in = static_cast<uInt>(got.size);
  return true;
}

io::ReadResult GzipSource::read(char* bytes, std::size_t size) {
  stream_.next_out = reinterpret_cast<Bytef*>(bytes);
  std::size_t filled = 0;
  while (filled < size && !ended_ && !failed_) {
    if (stream_.avail_in == 0 && !inputEnded_ && !refill()) {
      failed_ = true;
      break;
    }
    const std::size_t room = std::min<std::size_t>(size - filled, std::numeric_limits<uInt>::max());
    stream_.avail_out = static_cast<uInt>(room);
    const int status = inflate(&stream_, Z_NO_FLUSH);
    filled += room - stream_.avail_out;
    if (status == Z_STREAM_END) {
      ended_ = true;
    } else if (status == Z_MEM_ERROR) {
      throw std::bad_alloc();
    } else if ((status != Z_OK && status != Z_BUF_ERROR) ||
               (stream_.avail_in == 0 && inputEnded_ && stream_.avail_out != 0)) {
      // Not a gzip stream, a broken one, or one its bytes end in the middle of.
      failed_ = damaged_ = true;
    }
  }
  if (failed_) return {.size = 0, .ended = true, .failed = true};
  return {.size = filled, .ended = ended_};
}

}  // namespace reelwright::zip
