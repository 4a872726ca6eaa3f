/*
 * Turns outcomes and warnings into console text, written piece by piece to the sink. A
 * conversion's message comes from the front end's outcome when one is set and otherwise from the
 * movie's, and both the printing and the line-end question go through that one choice, so they
 * can't disagree.
 */
#include "front/messages.h"

#include <charconv>
#include <cstddef>
#include <string>

#include "text/text_helpers.h"

namespace reelwright::front {
namespace {

// The most of a name from the movie (a platform, a control) that a message shows.
constexpr std::size_t kLongestName = 64;

// Writes `number` in decimal digits.
void writeNumber(io::Sink& console, int number) {
  // Room for the longest 32-bit int, the 11 characters of -2147483648, so the conversion can't run
  // out of space.
  char digits[16];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, number);
  io::writeText(console, std::string_view(digits, static_cast<std::size_t>(end.ptr - digits)));
}

// The message `converted` ends in: the front end's own, or the movie's.
const formats::Message& messageOf(const Converted& converted) {
  // A file outcome goes first: the movie's result says nothing of a conversion that the files
  // stopped.
  return converted.file ? formats::Outcome(*converted.file).message()
                        : converted.movie.outcome.message();
}

}  // namespace

std::string outputPathFor(std::string_view inputPath) { return std::string(inputPath) + ".fm2"; }

void printSummary(io::Sink& console, int written, int movies) {
  io::writeText(console, "Converted ");
  writeNumber(console, written);
  io::writeText(console, " of ");
  writeNumber(console, movies);
  io::writeText(console, " movies.\n");
}

void printMessage(io::Sink& console, const Converted& converted, LeftBehind left) {
  const formats::Message& message = messageOf(converted);
  const std::string_view text = message.text;
  const std::size_t at = text.find("{}");
  // Without a "{}" `at` is npos, and this writes the whole text.
  io::writeText(console, text.substr(0, at));
  if (at != std::string_view::npos) {
    const std::string_view detail = converted.movie.detail;
    // A plain 70-byte name is cut to 64 bytes and gets the "..." below.
    const std::size_t kept = text::lengthCutAtCharacter(detail, kLongestName);
    io::writeText(console, detail.substr(0, kept));
    if (kept < detail.size()) io::writeText(console, "...");
    io::writeText(console, text.substr(at + 2));
  }
  // Both are needed: an outcome that can come part way leaves nothing incomplete when the output
  // was never opened.
  if (message.partWay && converted.outputOpened) {
    io::writeText(console, left == LeftBehind::noFile ? " No FM2 was made."
                                                     : " The output file is incomplete.");
  }
  if (message.endsLine) io::writeText(console, "\n");
}

bool endsItsLine(const Converted& converted) { return messageOf(converted).endsLine; }

void printWarning(io::Sink& console, formats::Warning warning) {
  io::writeText(console, warning.message().text);
  io::writeText(console, "\n");
}

}  // namespace reelwright::front
