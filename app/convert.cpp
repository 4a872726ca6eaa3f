#include "app/convert.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string_view>
#include <system_error>

#include "app/console.h"
#include "app/messages.h"
#include "app/platform.h"
#include "formats/bk2/bk2_format.h"
#include "formats/bkm/bkm_format.h"
#include "formats/movie_format.h"
#include "io/block_shape.h"
#include "io/byte_stream.h"

namespace reelwright::app {
namespace {

using formats::Outcome;

// The formats, asked in turn: the first that recognises a movie converts it. BKM has no
// signature and takes whatever is left.
const formats::MovieFormat* const kFormats[] = {&bk2::bk2Format(), &bkm::bkmFormat()};

// Prints each warning of a movie as it is found, but holds those found while it is prepared
// until the ROM it is played with has been told.
class WarningPrinter {
 public:
  void operator()(formats::Warning warning) {
    if (holding_) {
      held_.push_back(warning);
    } else {
      std::cout << messageFor(warning);
    }
  }
  void release() {
    holding_ = false;
    for (const formats::Warning warning : held_) std::cout << messageFor(warning);
    held_.clear();
  }

 private:
  bool holding_ = true;
  std::vector<formats::Warning> held_;
};

// Tells which of `roms` the movie is played with, and has the FM2 carry its checksum.
formats::Refusal useRom(const std::vector<Rom>& roms, formats::PreparedMovie& movie) {
  if (roms.empty()) return std::nullopt;
  std::vector<std::string> hashes;
  if (auto refused = movie.romHashes(hashes)) return refused;
  const RomChoice choice = chooseRom(roms, hashes);
  if (choice.rom != nullptr) {
    echoRomPath(choice.rom->path);
    movie.useRomChecksum(choice.rom->hashes.fceuxMd5);
  }
  if (choice.warning) std::cout << messageFor(*choice.warning);
  return std::nullopt;
}

// Opens the output, converts `movie` into it and closes it. Closing the file is when a file
// system may first report that the bytes could not be stored (a full disk, a network share):
// that is a failed write whatever the outcome was.
void writeOutput(const std::string& outputPath, formats::PreparedMovie& movie,
                 const io::BlockShape& shape, Converted& converted) {
  const std::filesystem::path path = pathFromText(outputPath);
  std::ofstream output;
  // From here the file may be created or emptied, even when memory for the stream's buffer
  // then runs out.
  converted.outputOpened = true;
  output.open(path, std::ios::binary | std::ios::trunc);
  if (!output.is_open()) {
    converted.file = FileOutcome::cantOpenOutput;
    return;
  }
  io::StreamSink sink(output);
  const Outcome outcome = movie.convert(sink, shape);
  output.close();
  converted.movie = {output.fail() ? Outcome::writeFailed : outcome};
}

}  // namespace

void convertFiles(const std::string& inputPath, const std::string& outputPath,
                  const std::vector<Rom>& roms, Converted& converted) {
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
  // The format is known from the first bytes before the output is opened.
  char start[formats::kSignatureBytes] = {};
  input.read(start, sizeof start);
  if (input.bad()) {
    converted.movie = {Outcome::readFailed};
    return;
  }
  formats::MovieFile file{
      .stream = input,
      .start = std::string_view(start, static_cast<std::size_t>(input.gcount())),
      .path = inputPath,
      .regularFile = std::filesystem::is_regular_file(status)};
  if (file.regularFile) {
    const std::uintmax_t size = std::filesystem::file_size(inputFile, error);
    if (!error) file.size = size;
  }
  // The last format recognises every movie.
  const formats::MovieFormat* const* format = kFormats;
  while (!(*format)->recognises(file)) ++format;
  std::unique_ptr<formats::PreparedMovie> movie;
  WarningPrinter warnings;
  const formats::WarningHandler warn = [&warnings](formats::Warning w) { warnings(w); };
  auto refused = (*format)->prepare(file, warn, movie);
  if (!refused) refused = useRom(roms, *movie);
  warnings.release();
  if (refused) {
    converted.movie = *refused;
    return;
  }
  // Threads only for a regular file: a read from a pipe, a terminal or a device may wait for
  // its writer as long as that likes, and the outcome must not wait for a read the conversion
  // no longer needs.
  writeOutput(outputPath, *movie, {.threaded = file.regularFile, .fitToInput = true}, converted);
}

}  // namespace reelwright::app
