#include "front/convert_movie.h"

#include <memory>
#include <optional>

#include "formats/movie_format.h"
#include "formats/registry.h"
#include "front/messages.h"
#include "rom/rom_file.h"
#include "rom/rom_image.h"

namespace reelwright::front {
namespace {

using formats::End;
using formats::Outcome;

// Shows each warning of a movie as it is found, but holds those found while it is prepared
// until the ROM it is played with has been told.
class WarningPrinter {
 public:
  explicit WarningPrinter(io::Sink& console) : console_(console) {}
  void operator()(formats::Warning warning) {
    if (holding_) {
      held_.push_back(warning);
    } else {
      printWarning(console_, warning);
    }
  }
  void release() {
    holding_ = false;
    for (const formats::Warning warning : held_) printWarning(console_, warning);
    held_.clear();
  }

 private:
  io::Sink& console_;
  bool holding_ = true;
  std::vector<formats::Warning> held_;
};

// Tells which of `roms` the movie is played with, and has the FM2 carry its checksum.
formats::Refusal useRom(std::vector<Rom>& roms, const Report& report,
                        formats::PreparedMovie& movie) {
  if (roms.empty()) return std::nullopt;
  std::vector<std::string> hashes;
  if (auto refused = movie.romHashes(hashes)) return refused;
  const RomChoice choice = chooseRom(roms, hashes);
  if (choice.rom != nullptr) {
    report.echoRomPath(choice.rom->path);
    movie.useRomChecksum(choice.rom->hashes.fceuxMd5);
  }
  if (choice.warning) printWarning(report.console, *choice.warning);
  return std::nullopt;
}

constexpr std::string_view kGzipSignature = "\x1F\x8B";

// Whether the movie that begins with `start` is a ROM image given in its place: by its first
// bytes, or for a gzip file (a regular one, which can be read again) by what it inflates to. The
// file is left where it was. Sets `readFailed` when it can't be read again.
bool isRomImageFile(const OpenedMovie& opened, std::string_view start, zip::InflateChoice inflate,
                    bool& readFailed) {
  if (rom::isRomImage(start)) return true;
  if (!start.starts_with(kGzipSignature) || !opened.regularFile) return false;
  const bool isRom = opened.file.seek(0) && rom::isRomFile(opened.file, inflate);
  readFailed = !opened.file.seek(start.size());
  return isRom;
}

// Whether a zip archive whose entries no format claims is a zipped ROM.
bool isZippedRom(formats::MovieLook& look) {
  formats::MovieFile& file = look.file();
  return file.archive != nullptr && file.archive->error() == zip::ZipError::none &&
         look.bid() < formats::Bid::entries && file.file.seek(0) &&
         rom::isRomFile(file.file, file.archive->inflateChoice());
}

}  // namespace

void convertMovie(const OpenedMovie& opened, std::vector<Rom>& roms, const Report& report,
                  Output& output, const ConversionOptions& options, Converted& converted) {
  // The format is known from the first bytes before the output is opened.
  char start[formats::kPeekBytes] = {};
  const io::ReadResult got = opened.file.read(start, sizeof start);
  if (got.failed) {
    converted.movie = {End::readFailed};
    return;
  }
  // A ROM image is never a movie, whatever its name.
  bool readFailed = false;
  if (isRomImageFile(opened, std::string_view(start, got.size), options.inflate, readFailed)) {
    converted.file = FileOutcome::inputIsRom;
    return;
  }
  if (readFailed) {
    converted.movie = {End::readFailed};
    return;
  }
  // The formats bid on the movie; the archive read for their bids lives as long as the movie.
  formats::MovieLook look(opened.file, std::string_view(start, got.size), opened.path,
                          opened.regularFile, opened.size, options.inflate);
  if (isZippedRom(look)) {
    converted.file = FileOutcome::inputIsRom;
    return;
  }
  std::unique_ptr<formats::PreparedMovie> movie;
  WarningPrinter warnings(report.console);
  const formats::WarningHandler warn = [&warnings](formats::Warning w) { warnings(w); };
  auto refused = look.format().prepare(look.file(), warn, movie);
  if (!refused) refused = useRom(roms, report, *movie);
  warnings.release();
  if (refused) {
    converted.movie = *refused;
    return;
  }
  // From here the output may be created or emptied, even when memory then runs out.
  converted.outputOpened = true;
  io::Sink* sink = output.open();
  if (sink == nullptr) {
    converted.file = FileOutcome::cantOpenOutput;
    return;
  }
  const Outcome outcome = movie->convert(*sink, options.shape);
  converted.movie = {output.close() ? outcome : End::writeFailed};
}

}  // namespace reelwright::front
