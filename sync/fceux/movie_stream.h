// An FM2 movie's text (sync/movie_text.h) as the file FCEUX's core reads a movie from.
//
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <climits>
#include <cstddef>
#include <cstdio>

#include "emufile.h"
#include "sync/movie_text.h"

namespace reelwright::sync::fceux {

// The size the movie's file is said to have: FCEUX reads it to its end, which the text marks.
inline constexpr std::size_t kMovieStreamSize = INT_MAX;

// Reading only: a write fails. FCEUX deletes the stream when it has read the movie; the text is
// the program's.
class MovieStream final : public EMUFILE {
 public:
  explicit MovieStream(MovieText& text) : text_(text) {}

  EMUFILE* memwrap() override { return nullptr; }
  FILE* get_fp() override { return nullptr; }
  int fprintf(const char*, ...) override;
  int fgetc() override;
  int fputc(int) override;
  size_t _fread(const void* bytes, size_t size) override;
  void fwrite(const void*, size_t) override { failbit = true; }
  int fseek(long int offset, int origin) override;
  long int ftell() override { return static_cast<long int>(text_.position()); }
  size_t size() override { return static_cast<size_t>(text_.size()); }
  void fflush() override {}
  void truncate(size_t) override { failbit = true; }

 private:
  MovieText& text_;
};

}  // namespace reelwright::sync::fceux
