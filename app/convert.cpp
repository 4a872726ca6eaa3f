#include "app/convert.h"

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

namespace reelwright::app {
namespace {

using formats::Outcome;

// What every zip archive, and so every BK2 movie, begins with.
constexpr std::string_view kZipSignature = "PK\x03\x04";

void printWarning(formats::Warning warning) { std::cout << messageFor(warning); }

// Opens the output, runs `translate` on it and closes it. Closing the file is when a file
// system may first report that the bytes could not be stored (a full disk, a network share):
// that is a failed write whatever the outcome was.
template <class Translate>
Outcome writeOutput(const std::string& outputPath, Translate&& translate) {
  std::ofstream output(pathFromText(outputPath), std::ios::binary | std::ios::trunc);
  if (!output.is_open()) return Outcome::cantOpenOutput;
  io::StreamSink sink(output);
  const Outcome outcome = translate(sink);
  output.close();
  return output.fail() ? Outcome::writeFailed : outcome;
}

formats::Result convertBk2(std::istream& input, bool regularFile, const std::string& outputPath) {
  // The directory of a zip archive is at its end: a pipe can't be read there first.
  if (!regularFile) return {Outcome::archiveFromPipe};
  io::StreamRandomAccess file(input);
  bk2::ZipArchive archive(file);
  bk2::Movie movie;
  if (formats::Result refused = bk2::readMovie(archive, printWarning, movie);
      refused.outcome != Outcome::written) {
    return refused;
  }
  return {writeOutput(outputPath, [&](io::Sink& sink) {
    return bk2::translateMovie(archive, movie, sink, printWarning);
  })};
}

}  // namespace

formats::Result convertFiles(const std::string& inputPath, const std::string& outputPath) {
  // Binary mode on both sides: the translation splits lines itself and writes CR LF itself,
  // so the result is the same on every platform. A folder is left unopened: some systems open
  // it as a file that fails at the first read, but it is an input that can't be opened, as on
  // Windows, not a movie that could not be read to its end.
  const std::filesystem::path inputFile = pathFromText(inputPath);
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(inputFile, error);
  std::ifstream input;
  if (!std::filesystem::is_directory(status)) input.open(inputFile, std::ios::binary);
  if (!input.is_open()) {
    std::ofstream created(pathFromText(outputPath), std::ios::binary | std::ios::trunc);
    return {Outcome::cantOpenInput};
  }
  const bool regularFile = std::filesystem::is_regular_file(status);
  char start[kZipSignature.size()] = {};
  input.read(start, sizeof start);
  const std::string_view begins(start, static_cast<std::size_t>(input.gcount()));
  if (begins == kZipSignature) return convertBk2(input, regularFile, outputPath);

  // Only a regular file is read ahead on a thread: a read from a pipe, a terminal or a device
  // may wait for its writer as long as that likes, and the outcome must not wait for a read
  // the translation no longer needs.
  const io::BlockShape shape{.threaded = regularFile};
  return {writeOutput(outputPath, [&](io::Sink& sink) {
    io::StreamSource source(input, begins);
    return bkm::translateMovie(source, sink, printWarning, shape);
  })};
}

}  // namespace reelwright::app
