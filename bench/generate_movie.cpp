// Writes a synthetic NES movie in BKM form for benchmarks: a BizHawk header, one frame line per
// frame with random presses on both gamepads (gamepads 3 and 4 empty, as BizHawk writes them),
// a reset now and then, a subtitle every thousand frames, CR LF line ends. With FIELDS 2 the
// frame lines hold only the two gamepads, as some tools write them.
//
// Usage: reelwright_generate_movie FRAMES OUTPUT.bkm [SEED [FIELDS]]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

namespace {

// xorshift64*: fast, and the same movie for the same seed on every machine.
std::uint64_t nextRandom(std::uint64_t& state) {
  state ^= state >> 12;
  state ^= state << 25;
  state ^= state >> 27;
  return state * 2685821657736338717ULL;
}

void appendGamepad(std::string& line, std::uint64_t bits) {
  static constexpr char kButtons[] = "UDLRsSBA";
  for (int b = 0; b < 8; ++b) line += (bits >> b) & 1 ? kButtons[b] : '.';
  line += '|';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: reelwright_generate_movie FRAMES OUTPUT.bkm [SEED [FIELDS]]\n";
    return 2;
  }
  const long long frames = std::atoll(argv[1]);
  std::uint64_t state = argc > 3 ? std::strtoull(argv[3], nullptr, 10) | 1 : 0x9E3779B97F4A7C15ULL;
  const bool fourFields = argc <= 4 || std::atoi(argv[4]) != 2;
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  if (!out) {
    std::cerr << "can't write " << argv[2] << "\n";
    return 1;
  }
  out << "MovieVersion BizHawk v0.0.1\r\n"
         "emuVersion Version 1.4.1\r\n"
         "Platform NES\r\n"
         "GameName Benchmark Quest (U) [!]\r\n"
         "Author Reelwright Bench\r\n"
         "rerecordCount 48213\r\n"
         "GUID 7e1f2a3b-4c5d-4e6f-8a9b-0c1d2e3f4a5b\r\n"
         "SHA1 2D1F0E9C8B7A69584736251403F2E1D0C9B8A796\r\n"
         "BoardName mmc3\r\n"
         "PAL False\r\n";
  std::string line;
  line.reserve(64);
  std::uint64_t pad1 = 0;
  std::uint64_t pad2 = 0;
  for (long long frame = 0; frame < frames; ++frame) {
    if (frame % 1000 == 0) {
      out << "subtitle " << frame << " 10 10 120 FFFFFFFF Segment " << frame / 1000 << "\r\n";
    }
    const std::uint64_t r = nextRandom(state);
    // Buttons change on about one frame in three, as in a real tool-assisted run.
    if ((r & 3) == 0) pad1 = (r >> 8) & 0xFF;
    if (((r >> 2) & 7) == 0) pad2 = (r >> 16) & 0xFF;
    line.assign(1, '|');
    line += (r >> 32) % 5000 == 0 ? 'r' : '.';
    line += '|';
    appendGamepad(line, pad1);
    appendGamepad(line, pad2);
    out << line << (fourFields ? "........|........|\r\n" : "\r\n");
  }
  out.flush();
  return out ? 0 : 1;
}
