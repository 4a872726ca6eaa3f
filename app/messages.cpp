/*
 * Turns the outcome or a warning of a conversion into the text shown on the console. Outcomes are
 * looked up in a table whose row number is the outcome's enumeration value, an order confirmed at
 * compile time, while warnings go through a switch. For a full result, the table's text is copied
 * and its placeholder, where it has one, is filled with the result's detail.
 */
#include "app/messages.h"

#include <cstddef>
#include <iterator>
#include <string>

namespace reelwright::app {
namespace {

using formats::Outcome;
using formats::Warning;

// The outcome field serves the order check alone; the lookup goes by position and takes just the
// text.
struct OutcomeMessage {
  Outcome outcome;
  std::string_view text;
};

// Every outcome once, in the order of its enumeration. The savestate message has no line end:
// users' scripts match the console text as it has always been.
constexpr OutcomeMessage kOutcomeMessages[] = {
    {Outcome::written, "Output file written successfully.\n"},
    {Outcome::cantOpenInput, "Error: Can't open input file.\n"},
    {Outcome::cantOpenOutput, "Error: Can't open output file.\n"},
    {Outcome::outputIsInput,
     "Error: The output file is the input file. Choose another output file.\n"},
    {Outcome::outputIsOtherFile,
     "Error: The output file exists and is not an FM2 movie. Choose another output file.\n"},
    {Outcome::readFailed, "Error: Can't read the input file. The output file is incomplete.\n"},
    {Outcome::writeFailed, "Error: Can't write the output file. The output file is incomplete.\n"},
    {Outcome::lineTooLong,
     "Error: The movie has a line too long to convert. The output file is incomplete.\n"},
    {Outcome::notEnoughMemory,
     "Error: Not enough memory to convert the movie. The output file is incomplete.\n"},
    {Outcome::savestateRejected, "Movies that begin with a savestate are not supported."},
    {Outcome::bkmVersionRejected, "Error: .BKM movie version must always be v0.0.1\n"},
    {Outcome::platformRejected,
     "Error: Only NES movies can be converted; this movie is for another system.\n"},
    {Outcome::notAMovieArchive,
     "Error: The file is a zip archive but not a BizHawk movie: it has no Header.txt or no "
     "Input Log.txt.\n"},
    {Outcome::archiveDamaged,
     "Error: The BK2 movie is damaged: its zip archive does not read "
     "back as it was written.\n"},
    {Outcome::logDamaged,
     "Error: The BK2 movie is damaged: its input log does not read back as "
     "it was written. The output file is incomplete.\n"},
    {Outcome::archiveZip64, "Error: The BK2 movie is a zip64 archive, which can't be read.\n"},
    {Outcome::archiveEncrypted, "Error: The BK2 movie is encrypted, which can't be read.\n"},
    {Outcome::archiveMethod,
     "Error: The BK2 movie is compressed in a way that can't be read "
     "(only stored and deflate can).\n"},
    {Outcome::entryTooLarge,
     "Error: An entry of the BK2 movie is larger than 16 MiB, which no movie's is.\n"},
    {Outcome::archiveFromPipe,
     "Error: A BK2 movie can't be read from a pipe or a device. Convert it from a file.\n"},
    {Outcome::otherPlatform, "Error: Only NES movies can be converted; this movie is for {}.\n"},
    {Outcome::saveRamRejected, "Error: Movies that begin with SaveRAM are not supported.\n"},
    {Outcome::dendyRejected, "Error: The movie is for a Dendy, which an FM2 movie can't say.\n"},
    {Outcome::controlRejected, "Error: The movie uses a control an FM2 movie can't carry: {}.\n"},
    {Outcome::frameLineTooShort,
     "Error: A frame line of the BK2 movie is shorter than its "
     "LogKey. The output file is incomplete.\n"},
    {Outcome::logKeyChanged,
     "Error: The LogKey of the BK2 movie changes after its first frame, "
     "which can't be converted. The output file is incomplete.\n"},
};

// Row i must hold the outcome whose value is i. With the rows of cantOpenInput and cantOpenOutput
// swapped, row 1 would hold value 2, so the result would be false and the build would stop at the
// static_assert below.
constexpr bool inOrder() {
  for (std::size_t i = 0; i < std::size(kOutcomeMessages); ++i) {
    if (static_cast<std::size_t>(kOutcomeMessages[i].outcome) != i) return false;
  }
  return true;
}
static_assert(inOrder(), "one message per outcome, in the order of the enumeration");

}  // namespace

// Needs a row for the outcome's value, so a new outcome gets its row together with its enumerator.
// The view points at a string literal and stays valid for the whole run. A text with a placeholder
// comes back with it unfilled.
std::string_view messageFor(Outcome outcome) {
  return kOutcomeMessages[static_cast<std::size_t>(outcome)].text;
}

std::string messageFor(const formats::Result& result) {
  std::string text(messageFor(result.outcome));
  // Only otherPlatform and controlRejected have the placeholder; the other texts pass unchanged
  // and the detail is ignored. With the detail "SNES", the otherPlatform text ends in "this movie
  // is for SNES."
  if (const std::size_t at = text.find("{}"); at != std::string::npos) {
    text.replace(at, 2, result.detail);
  }
  return text;
}

std::string_view messageFor(Warning warning) {
  // Without a default case, compilers that check switches over enumerations can point out a
  // warning that has no text.
  switch (warning) {
    case Warning::checksumOddLength:
      return "Warning: Hex string can't have an odd length.\n";
    case Warning::checksumNotHexDigit:
      return "Warning: Hex string contains a non-hex digit.\n";
    case Warning::gamepadUnplugged:
      return "Warning: A gamepad of the movie presses buttons on an unplugged port; FM2 can't "
             "play them, so they are dropped.\n";
  }
  // Reached only by a value outside the cases above, which gets an empty text.
  return {};
}

}  // namespace reelwright::app
