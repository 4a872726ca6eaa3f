#include "front/messages.h"

#include <charconv>
#include <cstddef>
#include <iterator>
#include <string>

#include "text/text_helpers.h"

namespace reelwright::front {
namespace {

using formats::Outcome;
using formats::Warning;

struct OutcomeMessage {
  Outcome outcome;
  std::string_view text;
  // The outcome can end a conversion part way: once the output was opened, the message says
  // that it is incomplete.
  bool partWay = false;
};

constexpr bool kPartWay = true;

// Every outcome once, in the order of its enumeration, without its line end. The savestate
// message has none: users' scripts match the console text as it has always been.
constexpr OutcomeMessage kOutcomeMessages[] = {
    {Outcome::written, "Output file written successfully."},
    {Outcome::readFailed, "Error: Can't read the input file.", kPartWay},
    {Outcome::writeFailed, "Error: Can't write the output file.", kPartWay},
    {Outcome::lineTooLong, "Error: The movie has a line too long to convert.", kPartWay},
    {Outcome::notEnoughMemory, "Error: Not enough memory to convert the movie.", kPartWay},
    {Outcome::savestateRejected, "Movies that begin with a savestate are not supported."},
    {Outcome::bkmVersionRejected, "Error: .BKM movie version must always be v0.0.1"},
    {Outcome::platformRejected,
     "Error: Only NES movies can be converted; this movie is for another system."},
    {Outcome::notZipArchive, "Error: The BK2 movie is damaged: it is not a zip archive."},
    {Outcome::notAMovieArchive,
     "Error: The file is a zip archive but not a BizHawk movie: it has no Header.txt or no "
     "Input Log.txt."},
    {Outcome::archiveDamaged,
     "Error: The BK2 movie is damaged: its zip archive does not read back as it was written."},
    {Outcome::logDamaged,
     "Error: The BK2 movie is damaged: its input log does not read back as it was written.",
     kPartWay},
    {Outcome::archiveZip64, "Error: The BK2 movie is a zip64 archive, which can't be read."},
    {Outcome::archiveEncrypted, "Error: The BK2 movie is encrypted, which can't be read."},
    {Outcome::archiveMethod,
     "Error: The BK2 movie is compressed in a way that can't be read (only stored and deflate "
     "can)."},
    {Outcome::entryTooLarge,
     "Error: An entry of the BK2 movie is larger than 16 MiB, which no movie's is."},
    {Outcome::archiveFromPipe,
     "Error: A BK2 movie can't be read from a pipe or a device. Convert it from a file."},
    {Outcome::otherPlatform, "Error: Only NES movies can be converted; this movie is for {}."},
    {Outcome::saveRamRejected, "Error: Movies that begin with SaveRAM are not supported."},
    {Outcome::dendyRejected, "Error: The movie is for a Dendy, which an FM2 movie can't say."},
    {Outcome::controlRejected, "Error: The movie uses a control an FM2 movie can't carry: {}."},
    {Outcome::frameLineTooShort, "Error: A frame line of the BK2 movie is shorter than its LogKey.",
     kPartWay},
    {Outcome::logKeyChanged,
     "Error: The LogKey of the BK2 movie changes after its first frame, which can't be "
     "converted.",
     kPartWay},
    {Outcome::entryNamedTwice, "Error: The BK2 movie is damaged: it holds two entries named {}."},
};

// The most of a name from the movie (a platform, a control) that a message shows.
constexpr std::size_t kLongestName = 64;

// The front end's own outcomes, in the order of their enumeration.
struct FileMessage {
  FileOutcome outcome;
  std::string_view text;
};
constexpr FileMessage kFileMessages[] = {
    {FileOutcome::cantOpenInput, "Error: Can't open input file."},
    {FileOutcome::cantOpenOutput, "Error: Can't open output file."},
    {FileOutcome::outputIsInput,
     "Error: The output file is the input file. Choose another output file."},
    {FileOutcome::outputIsOtherFile,
     "Error: The output file exists and is not an FM2 movie. Choose another output file."},
    {FileOutcome::outputUnreadable,
     "Error: The output file exists and can't be read to see whether it is an FM2 movie. "
     "Choose another output file."},
    {FileOutcome::cantOpenRom, "Error: Can't open ROM file."},
    {FileOutcome::notARom, "Error: The ROM file is not an NES ROM image."},
    {FileOutcome::inputIsRom, "Error: The input file is an NES ROM image, not a movie."},
};

template <class Table>
constexpr bool inOrder(const Table& table) {
  for (std::size_t i = 0; i < std::size(table); ++i) {
    if (static_cast<std::size_t>(table[i].outcome) != i) return false;
  }
  return true;
}
static_assert(inOrder(kOutcomeMessages), "one message per outcome, in the enumeration's order");
static_assert(inOrder(kFileMessages), "one message per outcome, in the enumeration's order");

// Writes `number` in decimal digits.
void writeNumber(io::Sink& console, int number) {
  char digits[16];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, number);
  io::writeText(console, std::string_view(digits, static_cast<std::size_t>(end.ptr - digits)));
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

void printMessage(io::Sink& console, const Converted& converted) {
  if (converted.file) {
    io::writeText(console, kFileMessages[static_cast<std::size_t>(*converted.file)].text);
    io::writeText(console, "\n");
    return;
  }
  const formats::Result& result = converted.movie;
  const OutcomeMessage& message = kOutcomeMessages[static_cast<std::size_t>(result.outcome)];
  const std::string_view text = message.text;
  const std::size_t at = text.find("{}");
  io::writeText(console, text.substr(0, at));
  if (at != std::string_view::npos) {
    const std::string_view detail = result.detail;
    const std::size_t kept = text::lengthCutAtCharacter(detail, kLongestName);
    io::writeText(console, detail.substr(0, kept));
    if (kept < detail.size()) io::writeText(console, "...");
    io::writeText(console, text.substr(at + 2));
  }
  if (message.partWay && converted.outputOpened) {
    io::writeText(console, " The output file is incomplete.");
  }
  if (endsItsLine(converted)) io::writeText(console, "\n");
}

bool endsItsLine(const Converted& converted) {
  return converted.file || converted.movie.outcome != Outcome::savestateRejected;
}

std::string_view messageFor(Warning warning) {
  switch (warning) {
    case Warning::checksumOddLength:
      return "Warning: Hex string can't have an odd length.\n";
    case Warning::checksumNotHexDigit:
      return "Warning: Hex string contains a non-hex digit.\n";
    case Warning::gamepadUnplugged:
      return "Warning: A gamepad of the movie presses buttons on an unplugged port; FM2 can't "
             "play them, so they are dropped.\n";
  }
  return {};
}

std::string_view messageFor(RomWarning warning) {
  switch (warning) {
    case RomWarning::notTheMovies:
      return "Warning: The ROM file is not the one the movie was recorded with.\n";
    case RomWarning::noneIsTheMovies:
      return "Warning: None of the ROM files is the one the movie was recorded with.\n";
  }
  return {};
}

}  // namespace reelwright::front
