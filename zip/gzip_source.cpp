#include "zip/gzip_source.h"

#include <cstring>
#include <new>

namespace reelwright::zip {
namespace {

constexpr std::size_t kInputChunk = std::size_t{64} << 10;

}  // namespace

GzipSource::GzipSource(io::Source& compressed, Engine engine)
    : compressed_(compressed),
      engine_(engine),
      input_(new char[kInputChunk]) {  // not zeroed: every byte is read before it is used
  inflater_.emplace(Wrapping::gzip, engine_);
}

// Reads compressed bytes after those pending, which are moved to the front first.
bool GzipSource::readMore() {
  const std::size_t kept = pending_.size();
  if (kept > 0) std::memmove(input_.get(), pending_.data(), kept);
  const io::ReadResult got = compressed_.read(input_.get() + kept, kInputChunk - kept);
  failed_ = got.failed;
  inputEnded_ = got.ended;
  pending_ = std::span<const char>(input_.get(), kept + (failed_ ? 0 : got.size));
  return !failed_;
}

// After a member's end: starts the member that follows, if the bytes after it begin one.
bool GzipSource::nextMember() {
  while (pending_.size() < 2 && !inputEnded_) {
    if (!readMore()) return false;
  }
  if (pending_.size() < 2 || pending_[0] != '\x1F' || pending_[1] != '\x8B') return false;
  inflater_.emplace(Wrapping::gzip, engine_);
  ended_ = false;
  return true;
}

io::ReadResult GzipSource::read(char* bytes, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size && !failed_) {
    if (ended_ && !nextMember()) break;
    if (pending_.empty() && !inputEnded_ && !readMore()) break;
    const Inflater::Step step = inflater_->inflate(pending_, {bytes + filled, size - filled});
    pending_ = pending_.subspan(step.taken);
    filled += step.given;
    if (step.status == Inflater::Status::outOfMemory) throw std::bad_alloc();
    ended_ = step.status == Inflater::Status::ended;
    // Not a gzip stream, a broken one, or one its bytes end in the middle of.
    if (step.status == Inflater::Status::damaged ||
        (!ended_ && pending_.empty() && inputEnded_ && filled < size)) {
      failed_ = true;
    }
  }
  // A member that ended as the room did may be followed by another.
  if (!failed_ && ended_ && filled == size) nextMember();
  if (failed_) return {.size = 0, .ended = true, .failed = true};
  return {.size = filled, .ended = ended_};
}

}  // namespace reelwright::zip
