// What became of one movie, as the front end tells it: a problem with its files, which the front
// end finds itself, or the movie's own outcome from its format.
#pragma once

#include <optional>

#include "formats/outcome.h"

namespace reelwright::front {

// The front end's own outcomes: the files of a conversion that can't be used.
enum class FileOutcome {
  cantOpenInput,      // the movie could not be opened (a missing output is created, empty)
  cantOpenOutput,     // the output could not be created
  outputIsInput,      // the output path names the movie itself: nothing was written
  outputIsOtherFile,  // the output exists and is not an FM2 movie: nothing was written
  outputUnreadable,   // the output exists and can't be read to tell: nothing was written
  cantOpenRom,        // a ROM file given could not be opened or read: nothing was converted
  notARom,            // a ROM file given holds no NES ROM image: nothing was converted
  inputIsRom,         // the movie given is an NES ROM image: nothing was written
  count,
};

inline constexpr formats::MessageRow<FileOutcome> kFileMessages[] = {
    {FileOutcome::cantOpenInput, {"Error: Can't open input file."}},
    {FileOutcome::cantOpenOutput, {"Error: Can't open output file."}},
    {FileOutcome::outputIsInput,
     {"Error: The output file is the input file. Choose another output file."}},
    {FileOutcome::outputIsOtherFile,
     {"Error: The output file exists and is not an FM2 movie. Choose another output file."}},
    {FileOutcome::outputUnreadable,
     {"Error: The output file exists and can't be read to see whether it is an FM2 movie. "
      "Choose another output file."}},
    {FileOutcome::cantOpenRom, {"Error: Can't open ROM file."}},
    {FileOutcome::notARom, {"Error: The ROM file is not an NES ROM image."}},
    {FileOutcome::inputIsRom, {"Error: The input file is an NES ROM image, not a movie."}},
};
constexpr const auto& outcomeRows(FileOutcome) { return kFileMessages; }

// What the front end warns of when a movie is to be played with a ROM given.
enum class RomWarning {
  notTheMovies,     // the one ROM given is not the one the movie names
  noneIsTheMovies,  // of several ROMs given, none is the one the movie names
  count,
};

inline constexpr formats::MessageRow<RomWarning> kRomWarnings[] = {
    {RomWarning::notTheMovies,
     {"Warning: The ROM file is not the one the movie was recorded with."}},
    {RomWarning::noneIsTheMovies,
     {"Warning: None of the ROM files is the one the movie was recorded with."}},
};
constexpr const auto& warningRows(RomWarning) { return kRomWarnings; }

struct Converted {
  std::optional<FileOutcome> file;  // set when the files stopped the conversion
  formats::Result movie;            // else how the movie's conversion ended
  bool outputOpened = false;        // the output was opened for writing, so may be incomplete

  bool written() const { return !file && movie.outcome == formats::End::written; }
};

}  // namespace reelwright::front
