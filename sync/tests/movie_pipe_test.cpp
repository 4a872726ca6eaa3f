// SPDX-License-Identifier: GPL-2.0-or-later
#include "sync/movie_pipe.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace reelwright::sync {
namespace {

// Bytes written in pieces of any size come out in order, whatever the reader's pieces, with
// only a few pieces waiting at a time.
TEST(MoviePipe, HandsOverEveryByteInOrder) {
  std::string text;
  for (int i = 0; i < 300000; ++i) text += static_cast<char>('a' + i % 23);
  MoviePipe pipe(2, 1000);
  std::thread writer([&] {
    std::size_t at = 0;
    for (std::size_t piece = 1; at < text.size(); piece = piece * 3 % 2011 + 1) {
      piece = std::min(piece, text.size() - at);
      EXPECT_TRUE(pipe.write(text.data() + at, piece));
      at += piece;
    }
    pipe.finish();
  });
  std::string read;
  char buffer[777];
  for (;;) {
    const io::ReadResult got = pipe.read(buffer, sizeof buffer);
    read.append(buffer, got.size);
    if (got.ended) break;
  }
  writer.join();
  EXPECT_EQ(read, text);
}

// A reader that gives up lets a writer waiting for room go on, its writes failing.
TEST(MoviePipe, AbandonedWritesFail) {
  MoviePipe pipe(1, 10);
  std::thread writer([&] {
    const std::string chunk(100, 'x');
    bool failed = false;
    for (int i = 0; i < 100 && !failed; ++i) failed = !pipe.write(chunk.data(), chunk.size());
    EXPECT_TRUE(failed);
    pipe.finish();
  });
  char buffer[5];
  EXPECT_EQ(pipe.read(buffer, sizeof buffer).size, 5U);
  pipe.abandon();
  writer.join();
}

}  // namespace
}  // namespace reelwright::sync
