// SPDX-License-Identifier: GPL-2.0-or-later
#include "sync/movie_text.h"

#include <algorithm>
#include <cstring>

namespace reelwright::sync {
namespace {

// How much is read from the source at a time, and how many bytes before the position are kept
// when the rest is let go: FCEUX steps back one byte after a number.
constexpr std::size_t kPiece = std::size_t{64} << 10;
constexpr std::size_t kKeptBehind = 64;

}  // namespace

MovieText::MovieText(io::Source& source, std::optional<std::uint64_t> size)
    : source_(source), size_(size) {}

void MovieText::rewind() {
  keepAll_ = false;
  position_ = 0;
}

bool MovieText::fill() {
  while (position_ >= base_ + held_.size()) {
    if (ended_) return false;
    if (!keepAll_ && held_.size() > kKeptBehind) {
      // Only the bytes just behind the position are kept.
      const std::size_t drop = held_.size() - kKeptBehind;
      if (position_ >= base_ + held_.size() + kPiece) {
        // Far ahead of what is held: none of it is kept.
        base_ += held_.size();
        held_.clear();
      } else {
        held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(drop));
        base_ += drop;
      }
    }
    const std::size_t had = held_.size();
    held_.resize(had + kPiece);
    const io::ReadResult got = source_.read(held_.data() + had, kPiece);
    held_.resize(had + got.size);
    if (got.failed) failed_ = true;
    if (got.failed || got.ended || got.size < kPiece) ended_ = true;
  }
  return true;
}

int MovieText::get() {
  if (position_ < base_ || !fill()) return -1;
  const unsigned char byte =
      static_cast<unsigned char>(held_[static_cast<std::size_t>(position_ - base_)]);
  ++position_;
  return byte;
}

std::size_t MovieText::read(char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size && position_ >= base_ && fill()) {
    const std::size_t offset = static_cast<std::size_t>(position_ - base_);
    const std::size_t piece = std::min(size - done, held_.size() - offset);
    std::memcpy(bytes + done, held_.data() + offset, piece);
    done += piece;
    position_ += piece;
  }
  return done;
}

bool MovieText::seek(std::uint64_t position) {
  if (position < base_) return false;
  position_ = position;
  return true;
}

std::uint64_t MovieText::size() {
  if (size_) return *size_;
  if (fill()) return std::max(position_ + 1, base_ + held_.size());
  return base_ + held_.size();
}

}  // namespace reelwright::sync
