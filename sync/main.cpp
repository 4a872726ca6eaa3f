// reelwright-sync: plays a movie in FCEUX's own core, with the ROM, and shows where it parts
// from BizHawk's run as TAStudio recorded its lag.
//
// SPDX-License-Identifier: GPL-2.0-or-later

#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/console.h"
#include "app/platform.h"
#include "io/file_system.h"
#include "sync/check.h"
#include "sync/fceux/core.h"
#include "zip/inflate.h"

namespace {

using namespace reelwright;

// Turns the command line into a sync::CheckOptions, hands it to sync::runCheck and returns that
// call's status as the exit status. main wraps run to report running out of memory. run answers
// --help and --version first, then reads the arguments in one pass, checks that there is one ROM
// and one movie, makes the pictures folder and starts the check. Messages go through one console,
// flushed before each return from run.
constexpr std::string_view kUsage =
    "Usage: reelwright-sync [--json] [--pictures FOLDER] [--try [--write-best OUT.fm2]]\n"
    "                       --rom GAME.nes MOVIE\n"
    "       reelwright-sync --help | --version\n"
    "\n"
    "Plays MOVIE (an FM2, or a BizHawk movie: .bk2, .tasproj or .bkm, converted as reelwright\n"
    "converts it) in FCEUX's core with the ROM, from power-on, and compares the lag of each\n"
    "input row with the lag record of a TAStudio project.\n"
    "\n"
    "  --rom GAME.nes         the ROM (plain, gzipped or in a zip archive)\n"
    "  --json                 the report as one JSON object\n"
    "  --pictures FOLDER      PNG files of the last frame and of where the run parts\n"
    "  --try                  play again with each of FCEUX's settings that can matter\n"
    "  --write-best OUT.fm2   with --try, the FM2 with the header fields of the best one\n"
    "\n"
    "Exit status: 0 in sync (or nothing to compare with), 1 parts, 2 could not check.\n";

std::string versionText() {
  // REELWRIGHT_VERSION is joined to its neighbours as adjacent literals, so the build must define
  // it as a quoted string.
  std::string text = "reelwright-sync " REELWRIGHT_VERSION " (FCEUX " +
                     sync::FceuxCore::version() + "'s core";
  const std::string_view package = FCEUX_PACKAGE_VERSION;
  if (!package.empty()) text += ", from Debian's fceux " + std::string(package);
  return text + ")\n";
}

// Makes the folder of --pictures, and those above it, when missing.
bool makeFolder(const std::string& path) {
  std::error_code error;
  // The bytes are taken as UTF-8 through char8_t; a plain char string would be read in the
  // platform's own narrow encoding.
  const std::filesystem::path folder(
      std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size()));
  std::filesystem::create_directories(folder, error);
  // The answer comes from this test and not from create_directories, which also returns false when
  // the folder was there already. With the error_code overloads, a file system failure gives false
  // instead of an exception.
  return std::filesystem::is_directory(folder, error);
}

// Returns the status as well as printing, so that run can leave with a single return statement.
int usageError(app::Console& console, std::string_view problem) {
  io::writeText(console, "Error: ");
  io::writeText(console, problem);
  io::writeText(console, "\n\n");
  io::writeText(console, kUsage);
  console.flush();
  return sync::kCouldNotCheck;
}

int run(int argc, char** argv) {
  // FCEUX's record of a movie grows a row at a time: the memory it leaves behind as it grows is
  // handed back, not kept as the converter keeps its blocks for a next movie.
  app::prepareProcess(app::FreedMemory::handedBack);
  app::Console console(stdout, stdin);
  const std::vector<std::string> arguments = app::commandLineArguments(argc, argv);
  // Only a lone --help counts: beside other arguments it reaches the loop below and is refused as
  // an unknown option.
  if (arguments.size() == 2 && (arguments[1] == "--help" || arguments[1] == "-h")) {
    io::writeText(console, kUsage);
    console.flush();
    return 0;
  }
  if (arguments.size() == 2 && arguments[1] == "--version") {
    io::writeText(console, versionText());
    console.flush();
    return 0;
  }
  sync::CheckOptions options;
  std::vector<std::string> movies;
  bool romGiven = false;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Takes the next argument as an option's value and moves i onto it, so the loop doesn't read
    // it again. With --rom at 1 and its file at 2, i is left at 2 and the loop goes on at 3.
    // False, with i unmoved, when nothing follows.
    const auto value = [&](std::string& into) {
      if (i + 1 >= arguments.size()) return false;
      into = arguments[++i];
      return true;
    };
    if (argument == "--rom") {
      if (romGiven) return usageError(console, "--rom is given twice.");
      if (!value(options.romPath)) return usageError(console, "--rom needs a file.");
      romGiven = true;
    } else if (argument.starts_with("--rom=")) {
      if (romGiven) return usageError(console, "--rom is given twice.");
      // The six characters of "--rom=" are cut off.
      options.romPath = argument.substr(6);
      romGiven = true;
    } else if (argument == "--json") {
      options.json = true;
    } else if (argument == "--try") {
      options.tryOthers = true;
    } else if (argument == "--pictures") {
      // Read into a local first, so that the optional is set only once a value was found.
      std::string folder;
      if (!value(folder)) return usageError(console, "--pictures needs a folder.");
      options.pictures = folder;
    } else if (argument == "--write-best") {
      std::string path;
      if (!value(path)) return usageError(console, "--write-best needs a file.");
      options.writeBest = path;
    } else if (argument.starts_with("--")) {
      return usageError(console, "Unknown option " + argument + ".");
    } else {
      movies.push_back(argument);
    }
  }
  if (!romGiven) return usageError(console, "No ROM: give one with --rom.");
  // Counted after the loop, so the movie may stand before, between or after the options.
  if (movies.size() != 1) return usageError(console, "Give one movie.");
  options.moviePath = movies.front();
  options.progress = app::standardErrorIsTerminal();
  // Done before the check, so a folder that can't be made is reported without playing the movie
  // first.
  if (options.pictures && !makeFolder(*options.pictures)) {
    io::writeText(console, "Error: Can't make the folder " + *options.pictures + ".\n");
    console.flush();
    return sync::kCouldNotCheck;
  }
  // getenv gives null for an unset variable, which must not be made into a string: it becomes ""
  // below.
  const char* const inflate = std::getenv("REELWRIGHT_INFLATE");
  sync::CheckContext context{.console = console,
                             .files = io::systemFileSystem(),
                             .inflate = zip::inflateChoiceNamed(inflate == nullptr ? "" : inflate)};
  const int status = sync::runCheck(context, options);
  console.flush();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    // A fixed text written straight to stdout: the console went when run was unwound, and no
    // string has to be built while memory is short.
    std::fputs("Error: Not enough memory.\n", stdout);
    return reelwright::sync::kCouldNotCheck;
  }
}
