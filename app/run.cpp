#include "app/run.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <system_error>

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

// True when `outputPath` names a file that writing the FM2 would destroy: an existing regular
// file that is not empty and does not begin as an FM2 movie does. That is the second of two
// movies dropped on the program together, a ROM, or any other file named by mistake. An FM2
// from an earlier conversion, an empty file, a device and a pipe are written as before. Every
// file this tool has written either begins with the FM2 first line or is empty.
bool namesOtherFile(const std::string& outputPath) {
  const std::filesystem::path path = pathFromText(outputPath);
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size == 0) return false;
  // A file that has bytes but can't be read is not known to be an FM2, so it is kept too. The
  // stream is made unbuffered before it is opened, so only the bytes compared are read: filling
  // a buffer of the stream's own first cost more than converting a short movie.
  std::ifstream existing;
  existing.rdbuf()->pubsetbuf(nullptr, 0);
  existing.open(path, std::ios::binary);
  char start[fm2::kFm2FirstLine.size()] = {};
  existing.read(start, static_cast<std::streamsize>(sizeof start));
  return std::string_view(start, static_cast<std::size_t>(existing.gcount())) != fm2::kFm2FirstLine;
}

// Obtains the paths, refuses an output that would destroy a file, and converts the movie.
formats::Result convertAsAsked(int argumentCount, const char* const* arguments) {
  // Where the output is standard output itself (`reelwright run.bkm /dev/stdout > run.fm2`, or
  // a pipe), the console text goes to standard error, so the output holds the FM2 alone.
  if (namesStandardOutput(outputPathInArguments(argumentCount, arguments))) {
    consoleToStandardError();
  }
  printBanner();
  const std::string inputPath = obtainInputPath(argumentCount, arguments);
  const std::string outputPath = obtainOutputPath(argumentCount, arguments);
  if (argumentCount < 2 && namesStandardOutput(outputPath)) consoleToStandardError();

  if (namesSameFile(inputPath, outputPath)) return {formats::Outcome::outputIsInput};
  if (namesOtherFile(outputPath)) return {formats::Outcome::outputIsOtherFile};
  // What the console shows so far is shown before a long conversion starts.
  std::cout.flush();
  return convertFiles(inputPath, outputPath);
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

  // Memory that can't be had for a path, a file's buffer or a thread ends the run with its
  // message, like every other outcome.
  formats::Result result{formats::Outcome::notEnoughMemory};
  try {
    result = convertAsAsked(argumentCount, arguments);
    std::cout << messageFor(result);
  } catch (const std::bad_alloc&) {
    result = {formats::Outcome::notEnoughMemory};
    std::cout << messageFor(result.outcome);
  }
  waitForKeyPress();
  return result.outcome == formats::Outcome::written ? EXIT_SUCCESS : EXIT_FAILURE;
}

}  // namespace reelwright::app
