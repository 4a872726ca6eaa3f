#include "app/convert.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string_view>
#include <system_error>

#include "app/messages.h"
#include "app/platform.h"
#include "formats/bk2/bk2_movie.h"
#include "formats/bk2/translate_movie.h"
#include "formats/bk2/zip_archive.h"
#include "formats/bkm/translate_movie.h"
#include "io/block_shape.h"
#include "io/byte_stream.h"
#include "io/random_access.h"
#include "text/text_helpers.h"

namespace reelwright::app {
namespace {

using formats::Outcome;

// What every zip archive, and so every BK2 movie, begins with: a local header, or the end
// record of an archive without entries. A movie cut short after these is a damaged archive.
constexpr std::string_view kZipSignature = "PK";
// The names of a BK2 movie: a file so named is never converted as a BKM.
constexpr std::array<std::string_view, 2> kArchiveExtensions = {".bk2", ".tasproj"};

bool namedAsArchive(const std::string& path) {
  return std::any_of(
      kArchiveExtensions.begin(), kArchiveExtensions.end(), [&](std::string_view extension) {
        return path.size() > extension.size() &&
               text::startsWithNoCase(
                   extension, std::string_view(path).substr(path.size() - extension.size()));
      });
}

void printWarning(formats::Warning warning) { std::cout << messageFor(warning); }

// Opens the output, runs `translate` on it and closes it. Closing the file is when a file
// system may first report that the bytes could not be stored (a full disk, a network share):
// that is a failed write whatever the outcome was.
template <class Translate>
Outcome writeOutput(const std::string& outputPath, bool& outputOpened, Translate&& translate) {
  const std::filesystem::path path = pathFromText(outputPath);
  std::ofstream output;
  // From here the file may be created or emptied, even when memory for the stream's buffer
  // then runs out.
  outputOpened = true;
  output.open(path, std::ios::binary | std::ios::trunc);
  if (!output.is_open()) return Outcome::cantOpenOutput;
  io::StreamSink sink(output);
  const Outcome outcome = translate(sink);
  output.close();
  return output.fail() ? Outcome::writeFailed : outcome;
}

formats::Result convertBk2(std::istream& input, bool regularFile, const std::string& outputPath,
                           bool& outputOpened) {
  // The directory of a zip archive is at its end: a pipe can't be read there first.
  if (!regularFile) return {Outcome::archiveFromPipe};
  io::StreamRandomAccess file(input);
  bk2::ZipArchive archive(file);
  bk2::Movie movie;
  if (formats::Result refused = bk2::readMovie(archive, printWarning, movie);
      refused.outcome != Outcome::written) {
    return refused;
  }
  return {writeOutput(outputPath, outputOpened, [&](io::Sink& sink) {
    return bk2::translateMovie(archive, movie, sink, printWarning);
  })};
}

}  // namespace

formats::Result convertFiles(const std::string& inputPath, const std::string& outputPath,
                             bool& outputOpened) {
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
    if (errno == ENOMEM) return {Outcome::notEnoughMemory};
    std::ofstream created(pathFromText(outputPath), std::ios::binary | std::ios::trunc);
    return {Outcome::cantOpenInput};
  }
  const bool regularFile = std::filesystem::is_regular_file(status);
  char start[kZipSignature.size()] = {};
  input.read(start, sizeof start);
  if (input.bad()) return {Outcome::readFailed};
  const std::string_view begins(start, static_cast<std::size_t>(input.gcount()));
  if (begins == kZipSignature) return convertBk2(input, regularFile, outputPath, outputOpened);
  if (namedAsArchive(inputPath)) return {Outcome::notZipArchive};

  // Only a regular file is read ahead on a thread: a read from a pipe, a terminal or a device
  // may wait for its writer as long as that likes, and the outcome must not wait for a read
  // the translation no longer needs.
  const io::BlockShape shape{.threaded = regularFile};
  return {writeOutput(outputPath, outputOpened, [&](io::Sink& sink) {
    io::StreamSource source(input, begins);
    return bkm::translateMovie(source, sink, printWarning, shape);
  })};
}

}  // namespace reelwright::app
