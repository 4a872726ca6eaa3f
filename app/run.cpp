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
#include "app/messages.h"
#include "app/platform.h"
#include "fm2/fm2_writer.h"
#include "formats/bkm/translate_movie.h"
#include "formats/outcome.h"
#include "io/block_shape.h"
#include "io/byte_stream.h"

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

// Opens both files and translates the movie, printing each warning as it is found.
formats::Outcome convertFiles(const std::string& inputPath, const std::string& outputPath) {
  // Binary mode on both sides: the translation splits lines itself and writes CR LF itself,
  // so the result is the same on every platform. A folder is left unopened: some systems open
  // it as a file that fails at the first read, but it is an input that can't be opened, as on
  // Windows, not a movie that could not be read to its end.
  const std::filesystem::path inputFile = pathFromText(inputPath);
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(inputFile, error);
  std::ifstream input;
  if (!std::filesystem::is_directory(status)) input.open(inputFile, std::ios::binary);
  // The output is created even when the input can't be opened, as it always has been.
  std::ofstream output(pathFromText(outputPath), std::ios::binary | std::ios::trunc);
  if (!input.is_open()) return formats::Outcome::cantOpenInput;
  if (!output.is_open()) return formats::Outcome::cantOpenOutput;

  io::StreamSource source(input);
  io::StreamSink sink(output);
  // Only a regular file is read ahead on a thread: a read from a pipe, a terminal or a device
  // may wait for its writer as long as that likes, and the outcome must not wait for a read
  // the translation no longer needs.
  const io::BlockShape shape{.threaded = std::filesystem::is_regular_file(status)};
  const formats::Outcome outcome = bkm::translateMovie(
      source, sink, [](formats::Warning warning) { std::cout << messageFor(warning); }, shape);
  // Closing the file is when a file system may first report that the bytes could not be
  // stored (a full disk, a network share): that is a failed write whatever the outcome was.
  output.close();
  if (output.fail()) return formats::Outcome::writeFailed;
  return outcome;
}

// Obtains the paths, refuses an output that would destroy a file, and converts the movie.
formats::Outcome convertAsAsked(int argumentCount, const char* const* arguments) {
  // Where the output is standard output itself (`reelwright run.bkm /dev/stdout > run.fm2`, or
  // a pipe), the console text goes to standard error, so the output holds the FM2 alone.
  if (namesStandardOutput(outputPathInArguments(argumentCount, arguments))) {
    consoleToStandardError();
  }
  printBanner();
  const std::string inputPath = obtainInputPath(argumentCount, arguments);
  const std::string outputPath = obtainOutputPath(argumentCount, arguments);
  if (argumentCount < 2 && namesStandardOutput(outputPath)) consoleToStandardError();

  if (namesSameFile(inputPath, outputPath)) return formats::Outcome::outputIsInput;
  if (namesOtherFile(outputPath)) return formats::Outcome::outputIsOtherFile;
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
  formats::Outcome outcome = formats::Outcome::notEnoughMemory;
  try {
    outcome = convertAsAsked(argumentCount, arguments);
  } catch (const std::bad_alloc&) {
  }
  std::cout << messageFor(outcome);
  waitForKeyPress();
  return outcome == formats::Outcome::written ? EXIT_SUCCESS : EXIT_FAILURE;
}

}  // namespace reelwright::app
