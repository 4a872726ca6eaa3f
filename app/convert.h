// Converting one movie file into one FM2 file, in the format the movie's first bytes show.
#pragma once

#include <string>

#include "formats/outcome.h"

namespace reelwright::app {

// Opens the movie at `inputPath` and converts it into `outputPath`, printing each warning as
// it is found: a BK2 (a zip archive) when the movie begins with "PK\3\4", else a BKM. A BK2
// refused for what its header, settings or LogKey say is refused before the output is opened;
// a BKM's output is created even when the movie can't be opened, as it always has been.
formats::Result convertFiles(const std::string& inputPath, const std::string& outputPath);

}  // namespace reelwright::app
