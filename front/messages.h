// The console text of every outcome and warning of a conversion.
#pragma once

#include <string>
#include <string_view>

#include "formats/outcome.h"
#include "front/outcome.h"
#include "io/byte_stream.h"

namespace reelwright::front {

// What the console echoes before each path, and the page before each name.
inline constexpr std::string_view kInputFileLabel = "Input file: ";
inline constexpr std::string_view kOutputFileLabel = "Output file: ";
inline constexpr std::string_view kRomFileLabel = "ROM file: ";

// The output of a movie given alone: its path with ".fm2" appended, so that run.bkm gives
// run.bkm.fm2 beside it.
std::string outputPathFor(std::string_view inputPath);

// Writes the last line of a run that converted several movies: "Converted 2 of 3 movies.".
void printSummary(io::Sink& console, int written, int movies);

// What a conversion that ended part way leaves: a file cut short (the console's), or nothing
// (the web page offers no FM2 that was not written whole).
enum class LeftBehind { incompleteFile, noFile };

// Writes the message of `converted` to `console`, with its line end where it has one, and the
// name a movie's outcome gives (a platform, a control) in its place, cut to its first 64 bytes
// and "..." when longer. An outcome that ends a conversion part way adds "The output file is
// incomplete." when the output was opened, or " No FM2 was made." where nothing is `left`.
// Allocates nothing, so that it can tell of memory that ran out.
void printMessage(io::Sink& console, const Converted& converted,
                  LeftBehind left = LeftBehind::incompleteFile);

// False for the one message without a line end: the savestate refusal, which users' scripts
// match as it has always been printed after a single movie.
bool endsItsLine(const Converted& converted);

// Writes the message of `warning` and its line end to `console`.
void printWarning(io::Sink& console, formats::Warning warning);

}  // namespace reelwright::front
