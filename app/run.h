// The whole run of the tool, from the banner to the final wait.
#pragma once

#include "app/console.h"
#include "io/file_system.h"
#include "zip/inflate.h"

namespace reelwright::app {

// What one run works with: its console, the file system its paths name, and what its
// environment chooses (REELWRIGHT_INFLATE: the inflate engine of every stream), and how many
// movies dropped together may be converted at once (the processors it may use, or
// REELWRIGHT_WORKERS).
struct Run {
  Console& console;
  io::FileSystem& files;
  zip::InflateChoice inflate = zip::InflateChoice::bySize;
  unsigned workers = 1;
};

// With "--help" or "--version" as the only argument, prints that text and returns 0. Otherwise
// prints the banner, obtains the two paths (from `arguments` or by asking), refuses an output
// path that names the input file or an existing file that is not an FM2 movie, otherwise opens
// both files and translates the movie, then waits for a key press. Returns exit status 0 when
// the output was written successfully and 1 after every other outcome.
int runReelwright(Run& run, int argumentCount, const char* const* arguments);

// runReelwright on the program's own command line (`argc` and `argv` as main has them, read as
// commandLineArguments reads them). When there is not even the memory to hold the arguments,
// prints that memory is short, waits as runReelwright does and returns 1.
int runCommandLine(Run& run, int argc, char** argv);

// runCommandLine with the program's own console (standard output and input), the system's
// files and the choices of its environment.
int runProgram(int argc, char** argv);

}  // namespace reelwright::app
