// The FM2 text of a conversion still running, handed from the thread that converts to the one
// that plays it in bounded pieces, so that a movie of any length costs the same memory.
//
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

#include "io/byte_stream.h"

namespace reelwright::sync {

class MoviePipe final : public io::Sink, public io::Source {
 public:
  // At most `pieces` pieces of `pieceBytes` wait to be read; a writer waits for room beyond them.
  explicit MoviePipe(std::size_t pieces = 8, std::size_t pieceBytes = std::size_t{256} << 10);

  // The writer's side: false once the reader has given up.
  bool write(const char* bytes, std::size_t size) override;
  // No more bytes will be written: the reader sees the end after the last.
  void finish();

  // The reader's side: waits for bytes, or the end.
  io::ReadResult read(char* bytes, std::size_t size) override;
  // The reader reads no more: writes fail from now on instead of waiting.
  void abandon();

 private:
  bool pushPiece(std::unique_lock<std::mutex>& lock);

  const std::size_t pieces_;
  const std::size_t pieceBytes_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> queue_;  // pieces written, the first partly read
  std::size_t readInFirst_ = 0;
  std::string filling_;            // the piece being written
  bool finished_ = false;
  bool abandoned_ = false;
};

}  // namespace reelwright::sync
