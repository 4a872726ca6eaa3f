#include "formats/bk2/bk2_format.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "formats/bk2/bk2_movie.h"
#include "formats/bk2/translate_movie.h"
#include "io/random_access.h"
#include "text/text_helpers.h"
#include "zip/zip_archive.h"

namespace reelwright::bk2 {
namespace {

using formats::Outcome;

// What every zip archive begins with: a local header, or the end record of an archive without
// entries. A movie cut short after these is a damaged archive.
constexpr std::string_view kZipSignature = "PK";
static_assert(kZipSignature.size() <= formats::kSignatureBytes);
// The names of a BK2 movie: a file so named is never converted as a BKM.
constexpr std::array<std::string_view, 2> kExtensions = {".bk2", ".tasproj"};

bool namedAsBk2(std::string_view path) {
  return std::any_of(kExtensions.begin(), kExtensions.end(), [&](std::string_view extension) {
    return text::hasSuffixNoCase(path, extension);
  });
}

// A movie whose archive's directory and header have been read and accepted.
class PreparedBk2 final : public formats::PreparedMovie {
 public:
  PreparedBk2(io::InputFile& file, const formats::WarningHandler& warn)
      : file_(file), archive_(file_), warn_(warn) {}
  // Reads all but the frames; nothing when the movie is accepted.
  formats::Refusal read() { return readMovie(archive_, warn_, movie_); }
  Outcome convert(io::Sink& output, const io::BlockShape& shape) override {
    return translateMovie(archive_, movie_, output, warn_, shape);
  }
  formats::Refusal romHashes(std::vector<std::string>& hashes) override {
    hashes = movie_.romHashes;
    return std::nullopt;
  }
  void useRomChecksum(std::string md5) override { movie_.checksum = std::move(md5); }

 private:
  io::WholeWhenSmall file_;
  zip::ZipArchive archive_;
  formats::WarningHandler warn_;
  Movie movie_;
};

class Bk2Format final : public formats::MovieFormat {
 public:
  bool recognises(const formats::MovieFile& file) const override {
    return file.start.starts_with(kZipSignature) || namedAsBk2(file.path);
  }
  formats::Refusal prepare(formats::MovieFile& file, const formats::WarningHandler& warn,
                           std::unique_ptr<formats::PreparedMovie>& prepared) const override {
    if (!file.start.starts_with(kZipSignature)) return formats::Result{Outcome::notZipArchive};
    // The directory of a zip archive is at its end: a pipe can't be read there first.
    if (!file.regularFile) return formats::Result{Outcome::archiveFromPipe};
    auto movie = std::make_unique<PreparedBk2>(file.file, warn);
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
