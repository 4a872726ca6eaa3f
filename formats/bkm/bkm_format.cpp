#include "formats/bkm/bkm_format.h"

#include <utility>

#include "formats/bkm/header_line.h"
#include "formats/bkm/translate_movie.h"
#include "io/block_reader.h"
#include "io/input_file.h"
#include "io/read_lines.h"

namespace reelwright::bkm {
namespace {

using formats::End;
using formats::Outcome;

// The values of the movie's first MD5 line and first SHA1 line, read from `input` until both
// are found; a line too long for the room before a block is no hash and is passed over. False
// when the movie can't be read.
bool findRomHashes(io::Source& input, std::vector<std::string>& hashes) {
  io::BlockReader reader(input, {.readBytes = std::size_t{64} << 10, .threaded = false});
  if (!reader.ready()) throw std::bad_alloc();
  bool found[2] = {false, false};
  const io::ReadEnd end = io::readLines(
      reader, kCtrlZ,
      [&](std::string_view line) {
        const std::optional<RomHashLine> hash = romHashOf(line);
        if (hash && !std::exchange(found[static_cast<int>(hash->kind)], true)) {
          hashes.emplace_back(hash->value);
        }
        return !(found[0] && found[1]);
      },
      [](std::string_view) { return true; }, [](std::string_view, bool) { return true; });
  return end != io::ReadEnd::readError;
}

class PreparedBkm final : public formats::PreparedMovie {
 public:
  PreparedBkm(formats::MovieFile& file, const formats::WarningHandler& warn)
      : file_(file.file),
        start_(file.start),
        regularFile_(file.regularFile),
        size_(file.size),
        source_(file.start, file.file),
        warn_(warn) {}
  Outcome convert(io::Sink& output, const formats::ConversionShape& shape) override {
    return translateMovie(source_, output, warn_, shape, romChecksum_, size_);
  }
  // A BKM names its ROM in header lines that any line may precede: the movie is read through
  // to its first MD5 and SHA1 lines, then from where the conversion starts again. A pipe can't be
  // read twice: its movie names no ROM.
  formats::Refusal romHashes(std::vector<std::string>& hashes) override {
    hashes.clear();
    if (!regularFile_) return std::nullopt;
    io::AfterTaken first(start_, file_);
    const bool read = findRomHashes(first, hashes);
    if (!read || !file_.seek(start_.size())) {
      return formats::Result{End::readFailed};
    }
    return std::nullopt;
  }
  void useRomChecksum(std::string md5) override { romChecksum_ = std::move(md5); }

 private:
  io::InputFile& file_;
  std::string_view start_;  // the first bytes, read before the format was known
  bool regularFile_;
  std::optional<std::uint64_t> size_;  // the movie's bytes, where known
  io::AfterTaken source_;              // the first bytes again, then the rest of the file
  formats::WarningHandler warn_;
  std::optional<std::string> romChecksum_;
};

constexpr std::string_view kExtensions[] = {".bkm"};

class BkmFormat final : public formats::MovieFormat {
 public:
  std::span<const std::string_view> extensions() const override { return kExtensions; }
  bool zipArchives() const override { return false; }
  // A BKM movie is text with no signature: it takes any movie no other format claims.
  formats::Bid bid(const formats::MovieFile&) const override { return formats::Bid::fallback; }
  formats::Refusal prepare(formats::MovieFile& file, const formats::WarningHandler& warn,
                           std::unique_ptr<formats::PreparedMovie>& prepared) const override {
    prepared = std::make_unique<PreparedBkm>(file, warn);
    return std::nullopt;
  }
};

}  // namespace

const formats::MovieFormat& bkmFormat() {
  static const BkmFormat format;
  return format;
}

}  // namespace reelwright::bkm
