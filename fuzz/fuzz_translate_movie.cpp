// libFuzzer target: any bytes as a BKM movie, translated in memory. Besides crashes and
// sanitizer reports it aborts when the FM2 written or the outcome breaks a rule that holds for
// every input. Built as fuzz_translate_movie_threaded (REELWRIGHT_FUZZ_THREADED), it translates
// with the movie read ahead and the FM2 written behind through rings of blocks of a few dozen
// bytes, and aborts when that gives other bytes or another outcome than the plain form.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "formats/bizhawk/rejection.h"
#include "formats/bkm/header_line.h"
#include "formats/outcome.h"
#include "tests/support/translation.h"

namespace {

constexpr std::string_view kHeader = "version 3\r\nport0 1\r\nport1 1\r\n";
using reelwright::formats::End;
using reelwright::formats::Outcome;
namespace bizhawk = reelwright::bizhawk;
namespace bkm = reelwright::bkm;

// The outcomes a translation in memory can end in: it reads and writes strings, and its lines
// are short enough for the memory of any machine the fuzzer runs on.
constexpr Outcome kOutcomes[] = {
    End::written,
    bizhawk::Rejection::savestateRejected,
    bkm::Rejection::versionRejected,
    bkm::Rejection::platformRejected,
};

using reelwright::testing::translateBkm;
using reelwright::testing::Translation;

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
  const Translation plain = translateBkm(movie, {.threaded = false});
#ifdef REELWRIGHT_FUZZ_THREADED
  const Translation threaded = translateBkm(
      movie, {.readBytes = 37, .writeBytes = 64, .lineRoom = 0, .slots = 3, .threaded = true});
  require(threaded.output == plain.output, "both forms write the same FM2");
  require(threaded.warnings == plain.warnings, "both forms give the same warnings");
  require(threaded.outcome == plain.outcome, "both forms give the same outcome");
#endif
  bool knownOutcome = false;
  for (const Outcome outcome : kOutcomes) knownOutcome = knownOutcome || plain.outcome == outcome;
  require(knownOutcome, "an outcome a translation in memory can have");

  const std::string_view written = plain.output;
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
