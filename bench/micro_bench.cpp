// Micro-benchmarks of the hot path: one frame line, and splitting a movie into lines.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "fm2/fm2_writer.h"
#include "formats/bkm/frame_line.h"
#include "formats/bkm/translate_movie.h"
#include "io/block_writer.h"
#include "io/byte_stream.h"
#include "io/read_lines.h"

namespace {

using namespace reelwright;

// Takes every byte and keeps none, so only the conversion is timed.
class DiscardSink final : public io::Sink {
 public:
  // Success each time keeps the writer out of its failed state, in which it would drop what
  // follows.
  bool write(const char*, std::size_t) override { return true; }
};

void BM_ConvertFrameLine(benchmark::State& state) {
  const std::string lines[] = {
      "|.|...R...A|........|........|........|",
      "|r|UDLRsSBA|.D....B.|........|........|",
      "|.|U.L.s.B.|.D.R.S.A|........|........|",
      "|.|........|........|........|........|",
  };
  DiscardSink discard;
  io::BlockWriter blocks(discard, io::BlockShape{}, false);
  // One writer serves every iteration, so lines pile up in its blocks and the occasional hand-over
  // of a full one is timed too.
  fm2::Fm2Writer output(blocks);
  std::size_t i = 0;
  for (auto _ : state) {
    // Four lines make `& 3` a cheap wrap-around: i = 5 picks lines[1].
    bkm::convertFrameLine(lines[i++ & 3], bkm::kStandardGamepads, output);
    // Makes the compiler carry out the stores of the line, which nothing here reads back.
    benchmark::ClobberMemory();
  }
  // Hands over the last, partly filled block, outside the timed loop.
  output.finish();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConvertFrameLine);

std::string movieOfFrames(std::size_t frames) {
  std::string movie;
  // A line is 39 characters and its CR LF, 41 bytes, so the string never regrows.
  movie.reserve(frames * 41);
  for (std::size_t f = 0; f < frames; ++f) {
    // Frames 0, 3, 6 and so on take the second line, so at most two equal lines follow each other.
    movie += f % 3 ? "|.|...R...A|........|........|........|\r\n"
                   : "|.|.......A|.D......|........|........|\r\n";
  }
  return movie;
}

void BM_ReadLines(benchmark::State& state) {
  const std::string movie = movieOfFrames(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    // Reading uses the stream up, so each pass needs a new one; its copy of the movie is timed as
    // well.
    std::istringstream stream(movie);
    io::StreamSource input(stream);
    io::BlockReader reader(input, io::BlockShape{.threaded = false});
    std::size_t bytes = 0;
    io::readLines(reader, '\x1A', [&](std::string_view line) {
      bytes += line.size();
      return true;
    });
    // Keeps the sum, and so the splitting that feeds it, from being optimized away.
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(movie.size()));
}
BENCHMARK(BM_ReadLines)->Arg(100'000);

void BM_TranslateMovie(benchmark::State& state) {
  const std::string movie = movieOfFrames(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::istringstream stream(movie);
    io::StreamSource input(stream);
    DiscardSink output;
    benchmark::DoNotOptimize(bkm::translateMovie(input, output, {}));
  }
  // The rate counts BK2-independent input bytes, not the FM2 bytes written: 4,100,000 a pass for
  // 100,000 frames.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(movie.size()));
}
BENCHMARK(BM_TranslateMovie)->Arg(100'000);

}  // namespace

BENCHMARK_MAIN();
