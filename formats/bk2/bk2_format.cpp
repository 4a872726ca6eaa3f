#include "formats/bk2/bk2_format.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "formats/bk2/bk2_movie.h"
#include "formats/bk2/translate_movie.h"
#include "text/text_helpers.h"
#include "zip/zip_archive.h"

namespace reelwright::bk2 {
namespace {

using formats::Outcome;

// The names of a BK2 movie: a file so named is never converted as a BKM.
constexpr std::string_view kExtensions[] = {".bk2", ".tasproj"};

bool namedAsBk2(std::string_view path) {
  return std::any_of(
      std::begin(kExtensions), std::end(kExtensions),
      [&](std::string_view extension) { return text::hasSuffixNoCase(path, extension); });
}

// A movie whose archive's directory and header have been read and accepted.
class PreparedBk2 final : public formats::PreparedMovie {
 public:
  PreparedBk2(zip::ZipArchive& archive, const formats::WarningHandler& warn)
      : archive_(archive), warn_(warn) {}
  // Reads all but the frames; nothing when the movie is accepted.
  formats::Refusal read() { return readMovie(archive_, warn_, movie_); }
  Outcome convert(io::Sink& output, const formats::ConversionShape& shape) override {
    return translateMovie(archive_, movie_, output, warn_, shape);
  }
  formats::Refusal romHashes(std::vector<std::string>& hashes) override {
    hashes = movie_.romHashes;
    return std::nullopt;
  }
  void useRomChecksum(std::string md5) override { movie_.checksum = std::move(md5); }

 private:
  zip::ZipArchive& archive_;
  formats::WarningHandler warn_;
  Movie movie_;
};

class Bk2Format final : public formats::MovieFormat {
 public:
  std::span<const std::string_view> extensions() const override { return kExtensions; }
  bool zipArchives() const override { return true; }
  // A zip archive holding a header and an input log is surely a BK2; any other zip archive is
  // taken as one too, with a refusal that says what it is; a file named as one that is not a
  // zip archive is refused rather than read as a BKM.
  formats::Bid bid(const formats::MovieFile& file) const override {
    if (file.archive != nullptr && file.archive->error() == zip::ZipError::none &&
        holdsMovieEntries(*file.archive)) {
      return formats::Bid::entries;
    }
    if (zip::beginsAsZip(file.start)) return formats::Bid::signature;
    return namedAsBk2(file.path) ? formats::Bid::name : formats::Bid::none;
  }
  formats::Refusal prepare(formats::MovieFile& file, const formats::WarningHandler& warn,
                           std::unique_ptr<formats::PreparedMovie>& prepared) const override {
    if (!zip::beginsAsZip(file.start)) return formats::Result{bk2::Rejection::notZipArchive};
    // The directory of a zip archive is at its end: a pipe can't be read there first.
    if (file.archive == nullptr) return formats::Result{bk2::Rejection::archiveFromPipe};
    auto movie = std::make_unique<PreparedBk2>(*file.archive, warn);
    if (auto refused = movie->read()) return refused;
    prepared = std::move(movie);
    return std::nullopt;
  }
};

}  // namespace

const formats::MovieFormat& bk2Format() {
  static const Bk2Format format;
  return format;
}

}  // namespace reelwright::bk2
