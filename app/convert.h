// Converting one movie file into one FM2 file, in the format the movie's first bytes show.
#pragma once

#include <string>
#include <vector>

#include "app/run.h"
#include "front/outcome.h"
#include "front/rom_choice.h"

namespace reelwright::app {

// Opens the movie at `inputPath` and converts it into `outputPath` (front::convertMovie),
// printing to the run's console. The format is known before the output is opened: a movie that
// can't be read there, or memory that can't be had to open it, leaves the output untouched; an
// output is created even when the movie can't be opened, as it always has been (but an
// existing regular file there is kept). The outcome is put in `converted`.
void convertFiles(Run& run, const std::string& inputPath, const std::string& outputPath,
                  std::vector<front::Rom>& roms, front::Converted& converted);

}  // namespace reelwright::app
