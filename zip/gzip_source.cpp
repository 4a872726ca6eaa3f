#include "zip/gzip_source.h"

#include <new>

namespace reelwright::zip {
namespace {

constexpr std::size_t kInputChunk = std::size_t{64} << 10;

}  // namespace

GzipSource::GzipSource(io::Source& compressed, Engine engine)
    : compressed_(compressed),
      inflater_(Wrapping::gzip, engine),
      input_(new char[kInputChunk]) {}  // not zeroed: every byte is read before it is used

io::ReadResult GzipSource::read(char* bytes, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size && !ended_ && !failed_) {
    if (pending_.empty() && !inputEnded_) {
      const io::ReadResult got = compressed_.read(input_.get(), kInputChunk);
      failed_ = got.failed;
      inputEnded_ = got.ended;
      pending_ = std::span<const char>(input_.get(), got.size);
      if (failed_) break;
    }
    const Inflater::Step step = inflater_.inflate(pending_, {bytes + filled, size - filled});
    pending_ = pending_.subspan(step.taken);
    filled += step.given;
    if (step.status == Inflater::Status::outOfMemory) throw std::bad_alloc();
    ended_ = step.status == Inflater::Status::ended;
    // Not a gzip stream, a broken one, or one its bytes end in the middle of.
    if (step.status == Inflater::Status::damaged ||
        (!ended_ && pending_.empty() && inputEnded_ && filled < size)) {
      failed_ = damaged_ = true;
    }
  }
  if (failed_) return {.size = 0, .ended = true, .failed = true};
  return {.size = filled, .ended = ended_};
}

}  // namespace reelwright::zip
