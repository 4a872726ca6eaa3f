// libFuzzer target: any bytes as a BKM movie, translated in memory. Besides crashes and
// sanitizer reports it aborts when the FM2 written or the console breaks a rule that holds for
// every input. Built as fuzz_translate_movie_threaded (REELWRIGHT_FUZZ_THREADED), it translates
// with the movie read ahead and the FM2 written behind through rings of blocks of a few dozen
// bytes, and aborts when that gives other bytes or another outcome than the plain form.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "translate/translate_movie.h"

namespace {

constexpr std::string_view kHeader = "version 3\r\nport0 1\r\nport1 1\r\n";
constexpr std::string_view kOutcomes[] = {
    "Output file written successfully.\n",
    "Movies that begin with a savestate are not supported.",
    "Error: .BKM movie version must always be v0.0.1\n",
    "Error: Only NES movies can be converted; this movie is for another system.\n",
};
constexpr std::string_view kWarnings[] = {
    "Warning: Hex string can't have an odd length.\n",
    "Warning: Hex string contains a non-hex digit.\n",
};

void require(bool holds, const char* property) {
  if (!holds) {
    std::fprintf(stderr, "property failed: %s\n", property);
    std::abort();
  }
}

// The input's lines by the BKM line rules, written out here independently of the reader.
std::vector<std::string_view> linesOf(std::string_view movie) {
  movie = movie.substr(0, movie.find('\x1A'));
  std::vector<std::string_view> lines;
  while (true) {
    const std::size_t lineFeed = movie.find('\n');
    std::string_view line = movie.substr(0, lineFeed);
    if (lineFeed != std::string_view::npos && !line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    lines.push_back(line);
    if (lineFeed == std::string_view::npos) return lines;
    movie.remove_prefix(lineFeed + 1);
  }
}

// Output lines, each without its CR LF; every LF must follow a CR.
std::vector<std::string_view> outputLines(std::string_view output) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < output.size(); ++i) {
    if (output[i] != '\n') continue;
    require(i > 0 && output[i - 1] == '\r', "every LF in the output follows a CR");
    lines.push_back(output.substr(start, i - 1 - start));
    start = i + 1;
  }
  require(start == output.size(), "the output ends with a line end");
  return lines;
}

bool isFrameLine(std::string_view line) { return line.size() > 1 && line[0] == '|'; }

// A converted frame line holds, for every gamepad written, the button letter exactly where
// the BKM field has anything but "." at that button's place.
void checkFrame(std::string_view bkm, std::string_view fm2) {
  static constexpr char kLetters[] = "RLDUTSBA";
  static constexpr std::string_view kBkmButtons = "UDLRsSBA";  // BKM field order
  require(
      fm2.size() >= 4 && fm2.substr(0, 1) == "|" && fm2.substr(2, 1) == "|" && fm2.back() == '|',
      "frame line frame");
  require(fm2[1] == (bkm[1] == 'r' ? '1' : '0'), "reset command");
  require((fm2.size() - 4) % 9 == 0, "frame line made of whole gamepad fields");
  const std::size_t written = (fm2.size() - 4) / 9;
  const std::size_t fitting =
      bkm.size() < 11 ? 0 : std::min<std::size_t>((bkm.size() - 11) / 9 + 1, 4);
  require(
      written == std::min<std::size_t>(fitting, 2) || written == std::min<std::size_t>(fitting, 4),
      "gamepads written are the ones that fit");
  for (std::size_t pad = 0; pad < written; ++pad) {
    const std::string_view field = bkm.substr(3 + 9 * pad, 8);
    const std::string_view out = fm2.substr(3 + 9 * pad, 9);
    require(out[8] == '|', "a gamepad field ends with |");
    for (std::size_t k = 0; k < 8; ++k) {
      const char letter = kLetters[k];
      const std::size_t at = kBkmButtons.find(letter == 'T' ? 'S' : letter == 'S' ? 's' : letter);
      require(out[k] == (field[at] == '.' ? '.' : letter), "button lands where FM2 expects it");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string movie(reinterpret_cast<const char*>(data), size);
  std::istringstream input(movie);
  std::ostringstream output;
  std::ostringstream console;
  std::streambuf* const savedConsole = std::cout.rdbuf(console.rdbuf());
  const bool succeeded = reelwright::translate::translateMovie(input, output, {.threaded = false});
#ifdef REELWRIGHT_FUZZ_THREADED
  std::istringstream again(movie);
  std::ostringstream threadedOutput;
  std::ostringstream threadedConsole;
  std::cout.rdbuf(threadedConsole.rdbuf());
  const bool threadedSucceeded = reelwright::translate::translateMovie(
      again, threadedOutput,
      {.readBytes = 37, .writeBytes = 64, .lineRoom = 0, .slots = 3, .threaded = true});
  require(threadedOutput.view() == output.view(), "both forms write the same FM2");
  require(threadedConsole.view() == console.view(), "both forms show the same console");
  require(threadedSucceeded == succeeded, "both forms give the same outcome");
#endif
  std::cout.rdbuf(savedConsole);
  require(succeeded == console.view().ends_with(kOutcomes[0]), "success reported as such");

  // The console: any checksum warnings, then exactly one outcome.
  std::string_view said = console.view();
  for (bool found = true; found;) {
    found = false;
    for (std::string_view warning : kWarnings) {
      if (said.substr(0, warning.size()) == warning) {
        said.remove_prefix(warning.size());
        found = true;
      }
    }
  }
  bool oneOutcome = false;
  for (std::string_view outcome : kOutcomes) oneOutcome = oneOutcome || said == outcome;
  require(oneOutcome, "exactly one outcome message");

  const std::string_view written = output.view();
  require(written.substr(0, kHeader.size()) == kHeader, "the output starts with the FM2 header");
  const std::vector<std::string_view> fm2 = outputLines(written.substr(kHeader.size()));
  const std::vector<std::string_view> bkm = linesOf(movie);
  require(fm2.size() <= bkm.size(), "at most one output line per input line");

  // Frame lines come out in input order; a converted frame line is the only output line that
  // starts with "|" and is longer than one character.
  std::size_t nextBkm = 0;
  for (std::string_view line : fm2) {
    if (!isFrameLine(line)) continue;
    while (nextBkm < bkm.size() && !isFrameLine(bkm[nextBkm])) ++nextBkm;
    require(nextBkm < bkm.size(), "every frame line written comes from an input frame line");
    checkFrame(bkm[nextBkm++], line);
  }
  return 0;
}
