// What a BK2 movie is refused for, before anything is written or part way, with its messages.
#pragma once

#include "formats/outcome.h"

namespace reelwright::bk2 {

// Why a BK2 movie can't be converted, or why its conversion stopped part way.
enum class Rejection {
  notZipArchive,      // a file named as a BK2 movie that is not a zip archive
  notAMovieArchive,   // a zip archive without the entries of a BizHawk movie
  archiveDamaged,     // the archive's directory or an entry does not read back as written
  logDamaged,         // the input log turned out damaged part way: the output is incomplete
  archiveZip64,       // a zip64 archive
  archiveEncrypted,   // an encrypted entry
  archiveMethod,      // an entry compressed otherwise than stored or deflate
  entryTooLarge,      // a header of a size no movie has
  archiveFromPipe,    // a BK2 from a pipe or device, which can't be read at random places
  otherPlatform,      // a BK2 movie for another system than the NES: the detail names it
  saveRamRejected,    // the movie begins with SaveRAM, which FM2 can't carry
  dendyRejected,      // the movie is for a Dendy, which FM2 can't say
  controlRejected,    // a control FM2 can't carry frame for frame: the detail names it
  frameLineTooShort,  // a frame line shorter than the LogKey: the output is incomplete
  logKeyChanged,      // the LogKey changes after the first frame: the output is incomplete
  entryNamedTwice,    // two entries of one name before the extension: the detail names it
  count,
};

inline constexpr formats::MessageRow<Rejection> kRejectionMessages[] = {
    {Rejection::notZipArchive, {"Error: The BK2 movie is damaged: it is not a zip archive."}},
    {Rejection::notAMovieArchive,
     {"Error: The file is a zip archive but not a BizHawk movie: it has no Header.txt or no "
      "Input Log.txt."}},
    {Rejection::archiveDamaged,
     {"Error: The BK2 movie is damaged: its zip archive does not read back as it was written."}},
    {Rejection::logDamaged,
     {"Error: The BK2 movie is damaged: its input log does not read back as it was written.",
      true}},
    {Rejection::archiveZip64, {"Error: The BK2 movie is a zip64 archive, which can't be read."}},
    {Rejection::archiveEncrypted, {"Error: The BK2 movie is encrypted, which can't be read."}},
    {Rejection::archiveMethod,
     {"Error: The BK2 movie is compressed in a way that can't be read (only stored and deflate "
      "can)."}},
    {Rejection::entryTooLarge,
     {"Error: An entry of the BK2 movie is larger than 16 MiB, which no movie's is."}},
    {Rejection::archiveFromPipe,
     {"Error: A BK2 movie can't be read from a pipe or a device. Convert it from a file."}},
    {Rejection::otherPlatform, {"Error: Only NES movies can be converted; this movie is for {}."}},
    {Rejection::saveRamRejected, {"Error: Movies that begin with SaveRAM are not supported."}},
    {Rejection::dendyRejected, {"Error: The movie is for a Dendy, which an FM2 movie can't say."}},
    {Rejection::controlRejected, {"Error: The movie uses a control an FM2 movie can't carry: {}."}},
    {Rejection::frameLineTooShort,
     {"Error: A frame line of the BK2 movie is shorter than its LogKey.", true}},
    {Rejection::logKeyChanged,
     {"Error: The LogKey of the BK2 movie changes after its first frame, which can't be "
      "converted.",
      true}},
    {Rejection::entryNamedTwice, {"Error: The BK2 movie is damaged: it holds two entries named {}."}},
};
constexpr const auto& outcomeRows(Rejection) { return kRejectionMessages; }

}  // namespace reelwright::bk2
