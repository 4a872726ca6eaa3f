// Micro-benchmarks of the hot path: one frame line, and splitting a movie into lines.
#include <benchmark/benchmark.h>

#include <iostream>
#include <sstream>
#include <string>

#include "translate/frame_line.h"
#include "translate/read_lines.h"
#include "translate/translate_movie.h"

namespace {

using namespace reelwright::translate;

// A stream buffer that takes every byte and keeps none, buffering like a file stream, so only
// the conversion is timed.
class DiscardBuffer : public std::streambuf {
 public:
  DiscardBuffer() { setp(area_, area_ + sizeof area_); }

 protected:
  int_type overflow(int_type c) override {
    setp(area_, area_ + sizeof area_);
    return traits_type::not_eof(c);
  }

 private:
  char area_[1 << 16];
};

void BM_ConvertFrameLine(benchmark::State& state) {
  const std::string lines[] = {
      "|.|...R...A|........|........|........|",
      "|r|UDLRsSBA|.D....B.|........|........|",
      "|.|U.L.s.B.|.D.R.S.A|........|........|",
      "|.|........|........|........|........|",
  };
  char converted[kFrameLineRoom];
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(convertFrameLine(lines[i++ & 3], converted, kStandardGamepads));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConvertFrameLine);

std::string movieOfFrames(std::size_t frames) {
  std::string movie;
  movie.reserve(frames * 41);
  for (std::size_t f = 0; f < frames; ++f) {
    movie += f % 3 ? "|.|...R...A|........|........|........|\r\n"
                   : "|.|.......A|.D......|........|........|\r\n";
  }
  return movie;
}

void BM_ReadLines(benchmark::State& state) {
  const std::string movie = movieOfFrames(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::istringstream input(movie);
    BlockReader reader(input, BlockShape{.threaded = false});
    std::size_t bytes = 0;
    readLines(reader, [&](std::string_view line) {
      bytes += line.size();
      return true;
    });
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(movie.size()));
}
BENCHMARK(BM_ReadLines)->Arg(100'000);

void BM_TranslateMovie(benchmark::State& state) {
  const std::string movie = movieOfFrames(static_cast<std::size_t>(state.range(0)));
  std::ostringstream console;
  std::streambuf* const saved = std::cout.rdbuf(console.rdbuf());
  for (auto _ : state) {
    std::istringstream input(movie);
    DiscardBuffer discard;
    std::ostream output(&discard);
    benchmark::DoNotOptimize(translateMovie(input, output));
  }
  std::cout.rdbuf(saved);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(movie.size()));
}
BENCHMARK(BM_TranslateMovie)->Arg(100'000);

}  // namespace

BENCHMARK_MAIN();
