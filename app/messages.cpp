#include "app/messages.h"

#include <cstddef>
#include <iterator>

namespace reelwright::app {
namespace {

using formats::Outcome;
using formats::Warning;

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
};

constexpr bool inOrder() {
  for (std::size_t i = 0; i < std::size(kOutcomeMessages); ++i) {
    if (static_cast<std::size_t>(kOutcomeMessages[i].outcome) != i) return false;
  }
  return true;
}
static_assert(inOrder(), "one message per outcome, in the order of the enumeration");

}  // namespace

std::string_view messageFor(Outcome outcome) {
  return kOutcomeMessages[static_cast<std::size_t>(outcome)].text;
}

std::string_view messageFor(Warning warning) {
  switch (warning) {
    case Warning::checksumOddLength:
      return "Warning: Hex string can't have an odd length.\n";
    case Warning::checksumNotHexDigit:
      return "Warning: Hex string contains a non-hex digit.\n";
  }
  return {};
}

}  // namespace reelwright::app
