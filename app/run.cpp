#include "app/run.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/console.h"
#include "app/convert.h"
#include "app/messages.h"
#include "app/platform.h"
#include "fm2/fm2_writer.h"
#include "formats/outcome.h"

namespace reelwright::app {
namespace {

// True when both paths exist and are the same file: the same spelling or another one, a
// symbolic link or a hard link. Opening such an output would empty the movie before it is read.
bool namesSameFile(const std::string& inputPath, const std::string& outputPath) {
  std::error_code error;
  return std::filesystem::equivalent(pathFromText(inputPath), pathFromText(outputPath), error) &&
         !error;
}

// Whether `outputPath` may be written: not when it names a file that writing the FM2 would
// destroy, an existing regular file that is not empty and does not begin as an FM2 movie does
// (the second of two movies dropped on the program together, a ROM, or any other file named
// by mistake), nor when such a file's first bytes can't be read to tell. An FM2 from an earlier
// conversion, an empty file, a device and a pipe are written as before. Every file this tool
// has written either begins with the FM2 first line or is empty. Returns Outcome::written when
// the output may be written.
formats::Outcome checkExistingOutput(const std::string& outputPath) {
  const std::filesystem::path path = pathFromText(outputPath);
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return formats::Outcome::written;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size == 0) return formats::Outcome::written;
  // The stream is made unbuffered before it is opened, so only the bytes compared are read:
  // filling a buffer of the stream's own first cost more than converting a short movie.
  std::ifstream existing;
  existing.rdbuf()->pubsetbuf(nullptr, 0);
  existing.open(path, std::ios::binary);
  char start[fm2::kFm2FirstLine.size()] = {};
  existing.read(start, static_cast<std::streamsize>(sizeof start));
  if (!existing.is_open() || existing.bad()) return formats::Outcome::outputUnreadable;
  if (std::string_view(start, static_cast<std::size_t>(existing.gcount())) != fm2::kFm2FirstLine) {
    return formats::Outcome::outputIsOtherFile;
  }
  return formats::Outcome::written;
}

// Refuses an output that would destroy a file, or converts the movie.
formats::Result convertGuarded(const std::string& inputPath, const std::string& outputPath,
                               bool& outputOpened) {
  if (namesSameFile(inputPath, outputPath)) return {formats::Outcome::outputIsInput};
  if (const formats::Outcome refused = checkExistingOutput(outputPath);
      refused != formats::Outcome::written) {
    return {refused};
  }
  // What the console shows so far is shown before a long conversion starts.
  std::cout.flush();
  return convertFiles(inputPath, outputPath, outputOpened);
}

// Prints the outcome of `convert`, which is given where to say that it opened the output;
// memory that can't be had for a path, a file's buffer or a thread is an outcome like every
// other. True when the movie was written successfully.
template <class Convert>
bool printOutcome(Convert&& convert) {
  bool outputOpened = false;
  try {
    const formats::Result result = convert(outputOpened);
    printMessage(std::cout, result, outputOpened);
    return result.outcome == formats::Outcome::written;
  } catch (const std::bad_alloc&) {
    printMessage(std::cout, {formats::Outcome::notEnoughMemory}, outputOpened);
    return false;
  }
}

// The console text of the prompts, held back while standard output is not a terminal: until
// the output path is typed, it is not known whether that is standard output itself, where the
// console text must not go.
class HeldConsole {
 public:
  HeldConsole() : saved_(std::cout.rdbuf(&held_)) {}
  ~HeldConsole() { release(false); }
  HeldConsole(const HeldConsole&) = delete;
  HeldConsole& operator=(const HeldConsole&) = delete;

  // Sends what was held, and all that follows, to standard output, or to standard error when
  // `toStandardError`.
  void release(bool toStandardError) {
    if (saved_ == nullptr) return;
    std::cout.rdbuf(saved_);
    saved_ = nullptr;
    if (toStandardError) consoleToStandardError();
    std::cout << held_.view();
  }

 private:
  std::stringbuf held_;
  std::streambuf* saved_;
};

// Obtains the paths and converts the one movie.
bool convertAsAsked(int argumentCount, const char* const* arguments) {
  return printOutcome([&](bool& outputOpened) {
    std::optional<HeldConsole> held;
    if (argumentCount < 2 && !standardOutputIsTerminal()) held.emplace();
    printBanner();
    const std::string inputPath = obtainInputPath(argumentCount, arguments);
    const std::string outputPath = obtainOutputPath(argumentCount, arguments);
    if (held) held->release(namesStandardOutput(outputPath));
    return convertGuarded(inputPath, outputPath, outputOpened);
  });
}

// Converts every argument as a movie, each into its own output by the one-path rule, one after
// the other whatever became of the one before. True when every movie was written.
bool convertEveryMovie(int argumentCount, const char* const* arguments) {
  printBanner();
  int written = 0;
  for (int movie = 1; movie < argumentCount; ++movie) {
    const char* const single[] = {arguments[0], arguments[movie]};
    written += printOutcome([&](bool& outputOpened) {
      const std::string inputPath = obtainInputPath(2, single);
      return convertGuarded(inputPath, obtainOutputPath(2, single), outputOpened);
    });
  }
  std::cout << "Converted " << written << " of " << argumentCount - 1 << " movies.\n";
  return written == argumentCount - 1;
}

// Converts the one movie the arguments or the prompts name, or every movie dropped together.
bool convertAsArgumentsSay(int argumentCount, const char* const* arguments) {
  const bool everyMovie = takesEveryArgumentAsMovie(argumentCount, arguments);
  // Where an output is standard output itself (`reelwright run.bkm /dev/stdout > run.fm2`, or a
  // pipe), the console text goes to standard error, so the output holds the FM2 alone.
  bool onStandardOutput = namesStandardOutput(outputPathInArguments(argumentCount, arguments));
  for (int movie = 1; everyMovie && movie < argumentCount; ++movie) {
    const char* const single[] = {arguments[0], arguments[movie]};
    onStandardOutput = onStandardOutput || namesStandardOutput(outputPathInArguments(2, single));
  }
  if (onStandardOutput) consoleToStandardError();
  return everyMovie ? convertEveryMovie(argumentCount, arguments)
                    : convertAsAsked(argumentCount, arguments);
}

}  // namespace

int runReelwright(int argumentCount, const char* const* arguments) {
  prepareProcess();
  if (asksForUsage(argumentCount, arguments)) {
    printUsage();
    return EXIT_SUCCESS;
  }
  if (asksForVersion(argumentCount, arguments)) {
    printVersion();
    return EXIT_SUCCESS;
  }
  bool written = false;
  try {
    written = convertAsArgumentsSay(argumentCount, arguments);
  } catch (const std::bad_alloc&) {
    printMessage(std::cout, {formats::Outcome::notEnoughMemory}, false);
  }
  waitForKeyPress();
  return written ? EXIT_SUCCESS : EXIT_FAILURE;
}

int runCommandLine(int argc, char** argv) {
  try {
    const std::vector<std::string> arguments = commandLineArguments(argc, argv);
    std::vector<const char*> pointers;
    pointers.reserve(arguments.size());
    for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
    return runReelwright(static_cast<int>(pointers.size()), pointers.data());
  } catch (const std::bad_alloc&) {
    // Not even the arguments could be held: nothing was opened.
    prepareProcess();
    printMessage(std::cout, {formats::Outcome::notEnoughMemory}, false);
    waitForKeyPress();
    return EXIT_FAILURE;
  }
}

}  // namespace reelwright::app
