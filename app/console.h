// The console dialogue: the banner, the usage and version texts, and how the input and output
// paths are obtained.
#pragma once

#include <string>

namespace reelwright::app {

// Writes the six banner lines to standard output.
void printBanner();

// True when the arguments ask for the usage text: "--help" or "-h" (or "/?" on Windows) as the
// only argument. With any other argument, or more than one, every argument is a path.
bool asksForUsage(int argumentCount, const char* const* arguments);

// True when "--version" is the only argument.
bool asksForVersion(int argumentCount, const char* const* arguments);

// Writes what the tool does, how to call it, where the output goes and the exit statuses.
void printUsage();

// Writes "Reelwright " and the version the build was made as, such as "Reelwright 1.2.0".
void printVersion();

// True when every argument is a movie, dropped on the program together: two or more, and the
// second names an existing regular file whose name ends in ".bkm", ".bk2" or ".tasproj" in any
// letter case, so it can't be meant as the output. Any other call keeps its meaning.
bool takesEveryArgumentAsMovie(int argumentCount, const char* const* arguments);

// With at least one argument after the program name, returns the first and echoes it after
// "Input file: "; otherwise prompts "Input file: " and returns the next whitespace-delimited
// word from standard input (empty when the input ends first).
std::string obtainInputPath(int argumentCount, const char* const* arguments);

// The output path that the arguments give: the first with ".fm2" appended for one argument,
// the second for two or more; empty without arguments.
std::string outputPathInArguments(int argumentCount, const char* const* arguments);

// With no argument, prompts "Output file: " and reads a word as obtainInputPath does; otherwise
// returns outputPathInArguments and echoes it after "Output file: ".
std::string obtainOutputPath(int argumentCount, const char* const* arguments);

// Echoes the path of a ROM file after "ROM file: ".
void echoRomPath(const std::string& path);

}  // namespace reelwright::app
