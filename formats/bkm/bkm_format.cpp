#include "formats/bkm/bkm_format.h"

#include "formats/bkm/translate_movie.h"

namespace reelwright::bkm {
namespace {

class PreparedBkm final : public formats::PreparedMovie {
 public:
  PreparedBkm(formats::MovieFile& file, const formats::WarningHandler& warn)
      : source_(file.stream, file.start), warn_(warn) {}
  formats::Outcome convert(io::Sink& output, const io::BlockShape& shape) override {
    return translateMovie(source_, output, warn_, shape);
  }

 private:
  io::StreamSource source_;  // the first bytes again, then the rest of the stream
  formats::WarningHandler warn_;
};

class BkmFormat final : public formats::MovieFormat {
 public:
  // A BKM movie is text with no signature: anything the formats before it leave.
  bool recognises(const formats::MovieFile&) const override { return true; }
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
