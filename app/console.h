// The console dialogue: the banner and how the input and output paths are obtained.
#pragma once

#include <string>

namespace reelwright::app {

// Writes the six banner lines to standard output.
void printBanner();

// With at least one argument after the program name, returns the first and echoes it after
// "Input file: "; otherwise prompts "Input file: " and returns the next whitespace-delimited
// word from standard input (empty when the input ends first).
std::string obtainInputPath(int argumentCount, const char* const* arguments);

// With no argument, prompts "Output file: " and reads a word as obtainInputPath does; with one
// argument returns `inputPath` with ".fm2" appended; with two or more returns the second.
// A path that came from the arguments is echoed after "Output file: ".
std::string obtainOutputPath(int argumentCount, const char* const* arguments,
                             const std::string& inputPath);

}  // namespace reelwright::app
