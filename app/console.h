// The console dialogue: the banner, the usage and version texts, and how the input and output
// paths are obtained.
#pragma once

#include <cstdio>
#include <string>

#include "io/byte_stream.h"

namespace reelwright::app {

// The files the console's text is written to and its paths are read from: C's standard output
// and input, which need no locale built at start, and standard error in place of standard output
// once consoleToStandardError has been called. Tests put files of their own in their place.
struct ConsoleFiles {
  std::FILE* text = stdout;
  std::FILE* keyboard = stdin;
};
ConsoleFiles& consoleFiles();

// The console's text, written to consoleFiles().text, or held while holdConsole holds it.
io::Sink& console();

// Shows what the console holds in C's buffer.
void flushConsole();

// From now on the console's text is appended to `held` instead, until releaseConsole.
void holdConsole(std::string& held);
void releaseConsole();

// Reads the next word from `keyboard`, as the console reads a path typed at a prompt: the
// whitespace before it is passed over, the one after it left for the next read. Empty when the
// input ends before a word. Whitespace is space, tab, LF, vertical tab, form feed and CR.
std::string readWord(std::FILE* keyboard);

// Writes the six banner lines to standard output.
void printBanner();

// True when the arguments ask for the usage text: "--help" or "-h" (or "/?" on Windows) as the
// only argument. With any other argument, or more than one, every argument is a path.
bool asksForUsage(int argumentCount, const char* const* arguments);

// True when "--version" is the only argument.
bool asksForVersion(int argumentCount, const char* const* arguments);

// Writes what the tool does, how to call it, where the output goes and the exit statuses.
void printUsage();

// Writes "Reelwright " and the version the build was made as, such as "Reelwright 1.3.0".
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
