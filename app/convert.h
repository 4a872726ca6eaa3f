// Converting one movie file into one FM2 file, in the format the movie's first bytes show.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/run.h"
#include "front/outcome.h"
#include "front/rom_choice.h"

namespace reelwright::app {

// Whether `outputPath` may be written: not when it names a file that writing the FM2 would
// destroy, an existing regular file that is not empty and does not begin as an FM2 movie does
// (the second of two movies dropped on the program together, a ROM, or any other file named
// by mistake), nor when such a file's first bytes can't be read to tell. An FM2 from an earlier
// conversion, an empty file, a device and a pipe are written as before. Every file this tool
// has written either begins with the FM2 first line or is empty. Returns nothing when the output
// may be written.
std::optional<front::FileOutcome> checkExistingOutput(io::FileSystem& files,
                                                      const std::string& outputPath);

// Opens the movie at `inputPath` and converts it into `outputPath` (front::convertMovie),
// printing to the run's console. The format is known before the output is opened: a movie that
// can't be read there, or memory that can't be had to open it, leaves the output untouched; an
// output is created even when the movie can't be opened, as it always has been (but an
// existing regular file there is kept). The outcome is put in `converted`.
void convertFiles(Run& run, const std::string& inputPath, const std::string& outputPath,
                  std::vector<front::Rom>& roms, front::Converted& converted);

}  // namespace reelwright::app
