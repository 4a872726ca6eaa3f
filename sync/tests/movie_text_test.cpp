// SPDX-License-Identifier: GPL-2.0-or-later
#include "sync/movie_text.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace reelwright::sync {
namespace {

std::string movie(std::size_t rows) {
  std::string text = "version 3\nport0 1\n";
  for (std::size_t row = 0; row < rows; ++row) text += "|0|.......A|" + std::to_string(row) + "||\n";
  return text;
}

// FCEUX reads the header, rewinds, reads it all again and steps back a byte after a number:
// the same bytes come back across the pieces the text is read in, with its size known or not.
TEST(MovieText, ReadAsFceuxReadsIt) {
  const std::string text = movie(20000);
  for (const bool sized : {false, true}) {
    SCOPED_TRACE(sized);
    std::istringstream stream(text);
    io::StreamSource source(stream);
    MovieText movie(source, sized ? std::optional<std::uint64_t>(text.size()) : std::nullopt);
    std::string header;
    for (int c = movie.get(); c != '|'; c = movie.get()) header.push_back(static_cast<char>(c));
    EXPECT_EQ(header, "version 3\nport0 1\n");
    movie.rewind();
    std::string again(9, '\0');
    EXPECT_EQ(movie.read(again.data(), 9), 9U);
    EXPECT_EQ(again, "version 3");
    ASSERT_TRUE(movie.seek(0));
    std::string all;
    for (int c = movie.get(); c >= 0; c = movie.get()) {
      all.push_back(static_cast<char>(c));
      // One step back and forward again after every digit.
      if (c >= '0' && c <= '9') {
        ASSERT_TRUE(movie.seek(movie.position() - 1));
        ASSERT_EQ(movie.get(), c);
      }
    }
    EXPECT_EQ(all, text);
    EXPECT_EQ(movie.size(), text.size());
    EXPECT_FALSE(movie.failed());
    // Far behind what is kept, it can't go back.
    EXPECT_FALSE(movie.seek(0));
  }
}

// Ahead of its end the size is always more than the position, so that FCEUX's end test does
// not end early; a seek forward passes over the bytes between.
TEST(MovieText, SizeAndSeekAhead) {
  const std::string text = movie(50000);
  std::istringstream stream(text);
  io::StreamSource source(stream);
  MovieText movie(source);
  movie.rewind();
  EXPECT_GT(movie.size(), movie.position());
  ASSERT_TRUE(movie.seek(text.size() - 5));
  std::string end(5, '\0');
  EXPECT_EQ(movie.read(end.data(), 10), 5U);
  EXPECT_EQ(end, text.substr(text.size() - 5));
  EXPECT_EQ(movie.size(), movie.position());
  EXPECT_EQ(movie.get(), -1);
}

}  // namespace
}  // namespace reelwright::sync
