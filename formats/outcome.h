// How converting a movie ended, and the warnings on the way, as values: the front end turns each
// into its console message.
#pragma once

#include <functional>

namespace reelwright::formats {

enum class Outcome {
  written,             // the whole movie was converted and written
  cantOpenInput,       // the movie could not be opened
  cantOpenOutput,      // the output could not be created
  outputIsInput,       // the output path names the movie itself: nothing was written
  outputIsOtherFile,   // the output exists and is not an FM2 movie: nothing was written
  readFailed,          // reading failed part way: the output is incomplete
  writeFailed,         // writing failed: the output is incomplete
  lineTooLong,         // a line needed more memory than could be had: the output is incomplete
  notEnoughMemory,     // the memory to convert at all could not be had: the output is incomplete
  savestateRejected,   // the movie begins with a savestate, which FM2 can't carry
  bkmVersionRejected,  // a BKM movie of a version this tool does not know
  platformRejected,    // a movie recorded for another system than the NES
};

enum class Warning {
  checksumOddLength,    // the ROM checksum has an odd number of hex digits: none is written
  checksumNotHexDigit,  // the ROM checksum holds a character that is not a hex digit
};

// Called for each warning at the moment it is found; the conversion goes on.
using WarningHandler = std::function<void(Warning)>;

}  // namespace reelwright::formats
