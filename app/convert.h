// Converting one movie file into one FM2 file, in the format the movie's first bytes show.
#pragma once

#include <string>
#include <vector>

#include "app/outcome.h"
#include "app/roms.h"

namespace reelwright::app {

// Opens the movie at `inputPath` and converts it into `outputPath`, printing each warning as
// it is found: a BK2 (a zip archive) when the movie begins with "PK", else a BKM, but a movie
// named ".bk2" or ".tasproj" that is not a zip archive is refused. The format is known before
// the output is opened: a movie that can't be read there, or memory that can't be had to open
// it, leaves the output untouched. A BK2 refused for what its header, settings or LogKey say
// is refused before the output is opened; a BKM's output is created even when the movie can't
// be opened, as it always has been. The outcome is put in `converted` (whose outputOpened is
// set as soon as the output is opened, so that it holds even when std::bad_alloc is thrown).
// With `roms`, the movie is played with the one chooseRom picks: "ROM file:" and its path are
// printed, and the FM2 carries its checksum; a warning of the choice follows.
void convertFiles(const std::string& inputPath, const std::string& outputPath,
                  const std::vector<Rom>& roms, Converted& converted);

}  // namespace reelwright::app
