// How converting a movie ended, and the warnings on the way, as values: the front end turns each
// into its console message.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace reelwright::formats {

enum class Outcome {
  written,             // the whole movie was converted and written
  readFailed,          // reading failed part way: the output is incomplete
  writeFailed,         // writing failed: the output is incomplete
  lineTooLong,         // a line needed more memory than could be had: the output is incomplete
  notEnoughMemory,     // the memory to convert at all could not be had: the output is incomplete
  savestateRejected,   // the movie begins with a savestate, which FM2 can't carry
  bkmVersionRejected,  // a BKM movie of a version this tool does not know
  platformRejected,    // a movie recorded for another system than the NES
  // BK2 movies, a zip archive of entries:
  notZipArchive,      // a file named as a BK2 movie that is not a zip archive
  notAMovieArchive,   // a zip archive without the entries of a BizHawk movie
  archiveDamaged,     // the archive's directory or an entry does not read back as written
  logDamaged,         // the input log turned out damaged part way: the output is incomplete
  archiveZip64,       // a zip64 archive
  archiveEncrypted,   // an encrypted entry
  archiveMethod,      // an entry compressed otherwise than stored or deflate
  entryTooLarge,      // a header, comment, subtitle or settings entry of a size no movie has
  archiveFromPipe,    // a BK2 from a pipe or device, which can't be read at random places
  otherPlatform,      // a BK2 movie for another system than the NES: the detail names it
  saveRamRejected,    // the movie begins with SaveRAM, which FM2 can't carry
  dendyRejected,      // the movie is for a Dendy, which FM2 can't say
  controlRejected,    // a control FM2 can't carry frame for frame: the detail names it
  frameLineTooShort,  // a frame line shorter than the LogKey: the output is incomplete
  logKeyChanged,      // the LogKey changes after the first frame: the output is incomplete
  entryNamedTwice,    // two entries of one name before the extension: the detail names it
};

// An outcome and the name its message gives (a platform or a control), where it has one.
struct Result {
  Outcome outcome = Outcome::written;
  std::string detail = {};
};

// Why a movie can't be converted, found before anything is written; nothing when it can be.
using Refusal = std::optional<Result>;

enum class Warning {
  checksumOddLength,    // the ROM checksum has an odd number of hex digits: none is written
  checksumNotHexDigit,  // the ROM checksum holds a character that is not a hex digit
  gamepadUnplugged,     // a gamepad of the movie presses buttons on a port that is unplugged
};

// Called for each warning at the moment it is found; the conversion goes on.
using WarningHandler = std::function<void(Warning)>;

}  // namespace reelwright::formats
