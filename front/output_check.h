// Whether a front end may write a movie's FM2 over what a path names.
#pragma once

#include <optional>
#include <string>

#include "front/outcome.h"
#include "io/file_system.h"

namespace reelwright::front {

// Whether `outputPath` may be written: not when it names a file that writing the FM2 would
// destroy, an existing regular file that is not empty and does not begin as an FM2 movie does
// (the second of two movies dropped on the program together, a ROM, or any other file named
// by mistake), nor when such a file's first bytes can't be read to tell. An FM2 from an earlier
// conversion, an empty file, a device and a pipe are written as before. Every file this tool
// has written either begins with the FM2 first line or is empty. Returns nothing when the output
// may be written.
std::optional<FileOutcome> checkExistingOutput(io::FileSystem& files, const std::string& outputPath);

}  // namespace reelwright::front
