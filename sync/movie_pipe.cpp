// SPDX-License-Identifier: GPL-2.0-or-later
#include "sync/movie_pipe.h"

#include <algorithm>
#include <cstring>

namespace reelwright::sync {

// Passes bytes between two threads through a bounded queue: write fills a piece, pushPiece queues
// it, read empties the front one. One mutex guards the shared state and one condition variable
// wakes both sides. finish must follow the last write, as it queues the piece still part full.
// Both limits are at least 1, since with 0 neither side would get on.
MoviePipe::MoviePipe(std::size_t pieces, std::size_t pieceBytes)
    : pieces_(std::max<std::size_t>(pieces, 1)), pieceBytes_(std::max<std::size_t>(pieceBytes, 1)) {}

bool MoviePipe::pushPiece(std::unique_lock<std::mutex>& lock) {
  // The wait lets go of the caller's lock, so the reader can make room meanwhile.
  changed_.wait(lock, [&] { return abandoned_ || queue_.size() < pieces_; });
  if (abandoned_) return false;
  queue_.push_back(std::move(filling_));
  // A moved-from string has no certain content, so it is emptied before reuse.
  filling_.clear();
  changed_.notify_all();
  return true;
}

bool MoviePipe::write(const char* bytes, std::size_t size) {
  std::unique_lock lock(mutex_);
  while (size > 0) {
    if (abandoned_) return false;
    if (filling_.capacity() < pieceBytes_) filling_.reserve(pieceBytes_);
    // With pieces of 4 bytes and 3 already filled, a write of 6 is split into 1, 4 and 1.
    const std::size_t piece = std::min(size, pieceBytes_ - filling_.size());
    filling_.append(bytes, piece);
    bytes += piece;
    size -= piece;
    if (filling_.size() == pieceBytes_ && !pushPiece(lock)) return false;
  }
  return !abandoned_;
}

void MoviePipe::finish() {
  std::unique_lock lock(mutex_);
  if (!filling_.empty()) pushPiece(lock);
  finished_ = true;
  changed_.notify_all();
}

io::ReadResult MoviePipe::read(char* bytes, std::size_t size) {
  std::unique_lock lock(mutex_);
  io::ReadResult result;
  while (result.size < size) {
    changed_.wait(lock, [&] { return !queue_.empty() || finished_; });
    // Empty after the wait means finished: the end is told only once all queued pieces are read.
    if (queue_.empty()) {
      result.ended = true;
      break;
    }
    const std::string& first = queue_.front();
    const std::size_t piece = std::min(size - result.size, first.size() - readInFirst_);
    std::memcpy(bytes + result.size, first.data() + readInFirst_, piece);
    result.size += piece;
    readInFirst_ += piece;
    if (readInFirst_ == first.size()) {
      queue_.pop_front();
      readInFirst_ = 0;
      changed_.notify_all();
    }
  }
  return result;
}

void MoviePipe::abandon() {
  std::lock_guard lock(mutex_);
  abandoned_ = true;
  queue_.clear();
  readInFirst_ = 0;
  changed_.notify_all();
}

}  // namespace reelwright::sync
