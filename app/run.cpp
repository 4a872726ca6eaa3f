#include "app/run.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "app/console.h"
#include "app/convert.h"
#include "app/platform.h"
#include "app/roms.h"
#include "formats/outcome.h"
#include "front/convert_movie.h"
#include "front/messages.h"
#include "front/outcome.h"
#include "front/output_check.h"
#include "front/rom_choice.h"
#include "io/file_system.h"
#include "io/processors.h"

namespace reelwright::app {
namespace {

using front::Converted;
using front::FileOutcome;
using front::printMessage;
using front::Rom;

// Refuses an output that would destroy a file, or converts the movie: the same file as the
// movie (by any spelling or link) would be emptied before it is read.
void convertGuarded(Run& run, const std::string& inputPath, const std::string& outputPath,
                    std::vector<Rom>& roms, Converted& converted) {
  converted.file = run.files.sameFile(inputPath, outputPath)
                       ? FileOutcome::outputIsInput
                       : front::checkExistingOutput(run.files, outputPath);
  if (converted.file) return;
  // What the console shows so far is shown before a long conversion starts.
  run.console.flush();
  convertFiles(run, inputPath, outputPath, roms, converted);
}

// Memory that ran out before any file was opened.
Converted memoryShortBeforeAnyFile() {
  Converted converted;
  converted.movie = {formats::End::notEnoughMemory};
  return converted;
}

// Prints what became of one movie; true when it was written successfully.
bool printed(Run& run, const Converted& converted) {
  printMessage(run.console, converted);
  return converted.written();
}

// The console text of the prompts, held back while standard output is not a terminal: until
// the output path is typed, it is not known whether that is standard output itself, where the
// console text must not go.
class HeldConsole {
 public:
  explicit HeldConsole(Console& console) : console_(console) { console_.hold(held_); }
  ~HeldConsole() { release(false); }
  HeldConsole(const HeldConsole&) = delete;
  HeldConsole& operator=(const HeldConsole&) = delete;

  // Sends what was held, and all that follows, to standard output, or to standard error when
  // `toStandardError`.
  void release(bool toStandardError) {
    if (released_) return;
    console_.release();
    released_ = true;
    if (toStandardError) consoleToStandardError(console_);
    io::writeText(console_, held_);
  }

 private:
  Console& console_;
  std::string held_;
  bool released_ = false;
};

// Obtains the paths and converts the one movie.
bool convertAsAsked(Run& run, int argumentCount, const char* const* arguments,
                    const std::vector<std::string>& romPaths) {
  return printed(
      run, front::converting([&](Converted& converted) {
        std::optional<HeldConsole> held;
        if (argumentCount < 2 && !standardOutputIsTerminal()) held.emplace(run.console);
        printBanner(run.console);
        // The ROMs are read before any movie: a ROM refused converts none.
        std::vector<Rom> roms;
        if ((converted.file = readRoms(run, romPaths, roms))) return;
        const std::string inputPath = obtainInputPath(run.console, argumentCount, arguments);
        const std::string outputPath = obtainOutputPath(run.console, argumentCount, arguments);
        if (held) held->release(namesStandardOutput(outputPath));
        convertGuarded(run, inputPath, outputPath, roms, converted);
      }));
}

// Converts the movie `single[1]` of movies dropped together into its own output by the one-path
// rule, and prints what became of it, ending its line; true when it was written.
bool convertDropped(Run& run, const char* const (&single)[2], std::vector<Rom>& roms) {
  const Converted converted = front::converting([&](Converted& outcome) {
    const std::string inputPath = obtainInputPath(run.console, 2, single);
    convertGuarded(run, inputPath, obtainOutputPath(run.console, 2, single), roms, outcome);
  });
  const bool written = printed(run, converted);
  // A message without a line end of its own ends its line before the next movie's.
  if (!front::endsItsLine(converted)) io::writeText(run.console, "\n");
  return written;
}

// What a worker made of one movie: the console text it would have printed, and whether it was
// written; or that memory ran out before its text was whole.
struct Dropped {
  std::string text;
  bool written = false;
  bool memoryShort = false;
  bool done = false;
};

// Converts the movies `arguments[1..]` on `workers` threads, each taking the next movie not
// taken, with its own console text and its own copy of the ROMs (whose digests are read when a
// movie first names them); prints each movie's text when its turn comes, in the order given.
// Returns how many were written, or nothing when not one worker could be started.
std::optional<int> convertTogether(Run& run, int argumentCount, const char* const* arguments,
                                   const std::vector<Rom>& roms, unsigned workers) {
  const auto movies = static_cast<std::size_t>(argumentCount - 1);
  std::vector<Dropped> dropped(movies);
  std::mutex lock;
  std::condition_variable doneOne;
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    std::optional<std::vector<Rom>> ownRoms;
    for (std::size_t movie; (movie = next++) < movies;) {
      Dropped made;
      try {
        if (!ownRoms) ownRoms.emplace(roms);
        Console console(stdout, run.console.keyboard());
        console.hold(made.text);
        Run own{.console = console, .files = run.files, .inflate = run.inflate, .workers = 1};
        const char* const single[] = {arguments[0], arguments[movie + 1]};
        made.written = convertDropped(own, single, *ownRoms);
      } catch (const std::bad_alloc&) {
        made = Dropped();
        made.memoryShort = true;
      }
      made.done = true;
      {
        const std::lock_guard<std::mutex> held(lock);
        dropped[movie] = std::move(made);
      }
      doneOne.notify_all();
    }
  };
  // The workers are waited for however this ends, memory short in printing included: they go
  // on to the last movie whatever becomes of the printing.
  struct Workers {
    std::vector<std::thread> threads;
    ~Workers() {
      for (std::thread& thread : threads) thread.join();
    }
  } started;
  std::vector<std::thread>& threads = started.threads;
  threads.reserve(workers);
  for (unsigned worker = 0; worker < workers; ++worker) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // as many as the system would start
    }
  }
  if (threads.empty()) return std::nullopt;
  int written = 0;
  for (std::size_t movie = 0; movie < movies; ++movie) {
    Dropped shown;
    {
      std::unique_lock<std::mutex> held(lock);
      doneOne.wait(held, [&] { return dropped[movie].done; });
      shown = std::move(dropped[movie]);
    }
    if (shown.memoryShort) {
      const Converted memoryShort = memoryShortBeforeAnyFile();
      printed(run, memoryShort);
      if (!front::endsItsLine(memoryShort)) io::writeText(run.console, "\n");
      continue;
    }
    writeConsoleText(run.console, shown.text);
    written += shown.written ? 1 : 0;
  }
  return written;
}

// Converts every argument as a movie, each into its own output by the one-path rule, whatever
// became of the one before: on as many workers as the run has (no more than the movies) when no
// two of the movies and their outputs are one file, else one after the other. True when every
// movie was written.
bool convertEveryMovie(Run& run, int argumentCount, const char* const* arguments,
                       const std::vector<std::string>& romPaths) {
  printBanner(run.console);
  std::vector<Rom> roms;
  if (const auto refused = readRoms(run, romPaths, roms)) {
    Converted converted;
    converted.file = refused;
    printed(run, converted);
    front::printSummary(run.console, 0, argumentCount - 1);
    return false;
  }
  const auto movies = static_cast<unsigned>(argumentCount - 1);
  std::optional<int> together;
  if (std::min(run.workers, movies) > 1) {
    std::vector<std::string> paths;
    for (int movie = 1; movie < argumentCount; ++movie) {
      const char* const single[] = {arguments[0], arguments[movie]};
      paths.emplace_back(arguments[movie]);
      paths.push_back(outputPathInArguments(2, single));
    }
    if (!run.files.shareAFile(paths)) {
      run.console.flush();
      together =
          convertTogether(run, argumentCount, arguments, roms, std::min(run.workers, movies));
    }
  }
  int written = 0;
  if (together) {
    written = *together;
  } else {
    for (int movie = 1; movie < argumentCount; ++movie) {
      const char* const single[] = {arguments[0], arguments[movie]};
      written += convertDropped(run, single, roms) ? 1 : 0;
    }
  }
  front::printSummary(run.console, written, argumentCount - 1);
  return written == argumentCount - 1;
}

// Converts the one movie the arguments or the prompts name, or every movie dropped together,
// with the ROMs given.
bool convertAsArgumentsSay(Run& run, int allArguments, const char* const* givenArguments) {
  const RunArguments taken = takeRomArguments(run, allArguments, givenArguments);
  const int argumentCount = static_cast<int>(taken.positional.size());
  const char* const* arguments = taken.positional.data();
  const bool everyMovie = takesEveryArgumentAsMovie(run.files, argumentCount, arguments);
  // Where an output is standard output itself (`reelwright run.bkm /dev/stdout > run.fm2`, or a
  // pipe), the console text goes to standard error, so the output holds the FM2 alone.
  bool onStandardOutput = namesStandardOutput(outputPathInArguments(argumentCount, arguments));
  for (int movie = 1; everyMovie && movie < argumentCount; ++movie) {
    const char* const single[] = {arguments[0], arguments[movie]};
    onStandardOutput = onStandardOutput || namesStandardOutput(outputPathInArguments(2, single));
  }
  if (onStandardOutput) consoleToStandardError(run.console);
  return everyMovie ? convertEveryMovie(run, argumentCount, arguments, taken.roms)
                    : convertAsAsked(run, argumentCount, arguments, taken.roms);
}

// The workers REELWRIGHT_WORKERS asks for (1 to 64), or the processors the process may use.
unsigned workersNamed(const char* asked) {
  if (asked != nullptr) {
    char* end = nullptr;
    const unsigned long count = std::strtoul(asked, &end, 10);
    if (end != asked && *end == '\0' && count >= 1 && count <= 64) {
      return static_cast<unsigned>(count);
    }
  }
  return io::usableProcessors();
}

}  // namespace

int runReelwright(Run& run, int argumentCount, const char* const* arguments) {
  prepareProcess();
  if (asksForUsage(argumentCount, arguments)) {
    printUsage(run.console);
    return EXIT_SUCCESS;
  }
  if (asksForVersion(argumentCount, arguments)) {
    printVersion(run.console);
    return EXIT_SUCCESS;
  }
  bool written = false;
  try {
    written = convertAsArgumentsSay(run, argumentCount, arguments);
  } catch (const std::bad_alloc&) {
    printMessage(run.console, memoryShortBeforeAnyFile());
  }
  waitForKeyPress(run.console);
  return written ? EXIT_SUCCESS : EXIT_FAILURE;
}

int runCommandLine(Run& run, int argc, char** argv) {
  try {
    const std::vector<std::string> arguments = commandLineArguments(argc, argv);
    std::vector<const char*> pointers;
    pointers.reserve(arguments.size());
    for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
    return runReelwright(run, static_cast<int>(pointers.size()), pointers.data());
  } catch (const std::bad_alloc&) {
    // Not even the arguments could be held: nothing was opened.
    prepareProcess();
    printMessage(run.console, memoryShortBeforeAnyFile());
    waitForKeyPress(run.console);
    return EXIT_FAILURE;
  }
}

int runProgram(int argc, char** argv) {
  Console console(stdout, stdin);
  const char* const inflate = std::getenv("REELWRIGHT_INFLATE");
  Run run{.console = console,
          .files = io::systemFileSystem(),
          .inflate = zip::inflateChoiceNamed(inflate == nullptr ? "" : inflate),
          .workers = workersNamed(std::getenv("REELWRIGHT_WORKERS"))};
  return runCommandLine(run, argc, argv);
}

}  // namespace reelwright::app
