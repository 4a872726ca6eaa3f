#include "app/convert.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "app/console.h"
#include "app/platform.h"
#include "front/convert_movie.h"
#include "io/block_shape.h"
#include "io/byte_stream.h"
#include "io/system_file.h"

namespace reelwright::app {
namespace {

using formats::End;
using formats::Outcome;
using front::Converted;
using front::FileOutcome;

// The FM2 file at a path, opened only when the movie is known to be convertible.
class FileOutput final : public front::Output {
 public:
  explicit FileOutput(const std::string& path) : path_(pathFromText(path)) {}
  io::Sink* open() override { return output_.open(path_) ? &output_ : nullptr; }
  bool close() override { return output_.close(); }

 private:
  std::filesystem::path path_;
  io::SystemOutputFile output_;
};

}  // namespace

void convertFiles(const std::string& inputPath, const std::string& outputPath,
                  std::vector<front::Rom>& roms, Converted& converted) {
  // The system's files on both sides, read and written as bytes: the translation splits lines
  // itself and writes CR LF itself, so the result is the same on every platform. A folder is
  // left unopened: some systems open it as a file that fails at the first read, but it is an
  // input that can't be opened, as on Windows, not a movie that could not be read to its end.
  const std::filesystem::path inputFile = pathFromText(inputPath);
  std::error_code error;
  const bool folder = std::filesystem::is_directory(inputFile, error);
  std::optional<io::SystemInputFile> input;
  if (!folder) input.emplace(inputFile);
  if (!input || !input->opened()) {
    // The system found no memory to open the file with: the movie may be fine.
    if (input && input->outOfMemory()) {
      converted.movie = {End::notEnoughMemory};
      return;
    }
    // A missing output is still created, empty, as the outcome's message says, and a pipe or
    // a device is opened and closed as before (a named pipe's reader sees its end); but a file
    // already there, such as the FM2 of an earlier conversion, is kept: with no movie to
    // convert, emptying it would only lose it.
    const std::filesystem::path outputFile = pathFromText(outputPath);
    if (!std::filesystem::is_regular_file(outputFile, error)) {
      io::SystemOutputFile created;
      created.open(outputFile);
    }
    converted.file = FileOutcome::cantOpenInput;
    return;
  }
  front::OpenedMovie movie{.file = *input, .path = inputPath, .regularFile = input->regularFile()};
  if (movie.regularFile) movie.size = input->size();
  FileOutput output(outputPath);
  // Threads only for a regular file: a read from a pipe, a terminal or a device may wait for
  // its writer as long as that likes, and the outcome must not wait for a read the conversion
  // no longer needs.
  front::convertMovie(movie, roms, {.console = console(), .echoRomPath = echoRomPath}, output,
                      {.threaded = movie.regularFile, .fitToInput = true}, converted);
}

}  // namespace reelwright::app
