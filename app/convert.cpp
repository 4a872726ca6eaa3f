#include "app/convert.h"

#include <memory>
#include <optional>
#include <string_view>

#include "app/console.h"
#include "front/convert_movie.h"
#include "io/block_shape.h"
#include "io/byte_stream.h"

namespace reelwright::app {
namespace {

using formats::End;
using front::Converted;
using front::FileOutcome;

// The FM2 file at a path, opened only when the movie is known to be convertible.
class FileOutput final : public front::Output {
 public:
  FileOutput(io::FileSystem& files, const std::string& path) : files_(files), path_(path) {}
  io::Sink* open() override {
    output_ = files_.openToWrite(path_);
    return output_.get();
  }
  bool close() override { return output_ == nullptr || output_->close(); }

 private:
  io::FileSystem& files_;
  const std::string& path_;
  std::unique_ptr<io::OutputFile> output_;
};

}  // namespace

void convertFiles(Run& run, const std::string& inputPath, const std::string& outputPath,
                  std::vector<front::Rom>& roms, Converted& converted) {
  // The system's files on both sides, read and written as bytes: the translation splits lines
  // itself and writes CR LF itself, so the result is the same on every platform. A folder is
  // left unopened: some systems open it as a file that fails at the first read, but it is an
  // input that can't be opened, as on Windows, not a movie that could not be read to its end.
  io::FileSystem::Opened input;
  if (run.files.kindOf(inputPath) != io::FileSystem::Kind::directory) {
    input = run.files.openToRead(inputPath);
  }
  if (input.file == nullptr) {
    // The system found no memory to open the file with: the movie may be fine.
    if (input.outOfMemory) {
      converted.movie = {End::notEnoughMemory};
      return;
    }
    // A missing output is still created, empty, as the outcome's message says, and a pipe or
    // a device is opened and closed as before (a named pipe's reader sees its end); but a file
    // already there, such as the FM2 of an earlier conversion, is kept: with no movie to
    // convert, emptying it would only lose it.
    if (run.files.kindOf(outputPath) != io::FileSystem::Kind::regular) {
      if (const auto created = run.files.openToWrite(outputPath)) created->close();
    }
    converted.file = FileOutcome::cantOpenInput;
    return;
  }
  front::OpenedMovie movie{
      .file = *input.file, .path = inputPath, .regularFile = input.regularFile};
  if (movie.regularFile) movie.size = input.file->size();
  FileOutput output(run.files, outputPath);
  // Threads only for a regular file: a read from a pipe, a terminal or a device may wait for
  // its writer as long as that likes, and the outcome must not wait for a read the conversion
  // no longer needs.
  front::convertMovie(
      movie, roms,
      {.console = run.console,
       .echoRomPath = [&run](const std::string& path) { echoRomPath(run.console, path); }},
      output, {.shape = {{.threaded = movie.regularFile}, true}, .inflate = run.inflate},
      converted);
}

}  // namespace reelwright::app
