#include "app/convert.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string_view>
#include <system_error>

#include "app/console.h"
#include "app/platform.h"
#include "front/convert_movie.h"
#include "io/block_shape.h"
#include "io/byte_stream.h"

namespace reelwright::app {
namespace {

using formats::Outcome;
using front::Converted;
using front::FileOutcome;

// The FM2 file at a path, opened only when the movie is known to be convertible.
class FileOutput final : public front::Output {
 public:
  explicit FileOutput(const std::string& path) : path_(pathFromText(path)) {}
  io::Sink* open() override {
    output_.open(path_, std::ios::binary | std::ios::trunc);
    return output_.is_open() ? &sink_ : nullptr;
  }
  bool close() override {
    output_.close();
    return !output_.fail();
  }

 private:
  std::filesystem::path path_;
  std::ofstream output_;
  io::StreamSink sink_{output_};
};

}  // namespace

void convertFiles(const std::string& inputPath, const std::string& outputPath,
                  const std::vector<front::Rom>& roms, Converted& converted) {
  // Binary mode on both sides: the translation splits lines itself and writes CR LF itself,
  // so the result is the same on every platform. A folder is left unopened: some systems open
  // it as a file that fails at the first read, but it is an input that can't be opened, as on
  // Windows, not a movie that could not be read to its end.
  const std::filesystem::path inputFile = pathFromText(inputPath);
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(inputFile, error);
  std::ifstream input;
  errno = 0;
  if (!std::filesystem::is_directory(status)) input.open(inputFile, std::ios::binary);
  if (!input.is_open()) {
    // The C library found no memory to open the file with: the movie may be fine.
    if (errno == ENOMEM) {
      converted.movie = {Outcome::notEnoughMemory};
      return;
    }
    std::ofstream created(pathFromText(outputPath), std::ios::binary | std::ios::trunc);
    converted.file = FileOutcome::cantOpenInput;
    return;
  }
  front::OpenedMovie movie{
      .stream = input, .path = inputPath, .regularFile = std::filesystem::is_regular_file(status)};
  if (movie.regularFile) {
    const std::uintmax_t size = std::filesystem::file_size(inputFile, error);
    if (!error) movie.size = size;
  }
  FileOutput output(outputPath);
  // Threads only for a regular file: a read from a pipe, a terminal or a device may wait for
  // its writer as long as that likes, and the outcome must not wait for a read the conversion
  // no longer needs.
  front::convertMovie(movie, roms, {.console = std::cout, .echoRomPath = echoRomPath}, output,
                      {.threaded = movie.regularFile, .fitToInput = true}, converted);
}

}  // namespace reelwright::app
