#include "formats/bkm/translate_movie.h"

#include <optional>
#include <string_view>

#include "fm2/fm2_writer.h"
#include "formats/bkm/frame_line.h"
#include "formats/bkm/header_line.h"
#include "formats/bkm/subtitle_line.h"
#include "formats/conversion.h"
#include "io/block_reader.h"
#include "io/read_lines.h"

namespace reelwright::bkm {
namespace {

using formats::End;
using formats::Outcome;

// The line reader decides how a line is translated by its first kShortestLineRoom bytes, which
// must hold the longest key and the part of a frame line that is converted.
static_assert(io::kShortestLineRoom >= kLongestKey);
static_assert(io::kShortestLineRoom >= kLongestFrameLine);

bool isFrameLine(std::string_view line) { return line.size() > 1 && line[0] == '|'; }

// Translates the next piece of a long line taken in pieces.
void translatePiece(std::string_view bytes, bool ends, LongLine how, SubtitleProgress& subtitle,
                    fm2::Fm2Writer& output) {
  if (how == LongLine::copied) output.write(bytes);
  if (how == LongLine::subtitle) convertSubtitlePiece(bytes, subtitle, output);
  if (!ends) return;
  const bool written =
      how == LongLine::copied || (how == LongLine::subtitle && finishSubtitle(subtitle, output));
  subtitle = SubtitleProgress();
  if (written) output.write(fm2::kLineEnd);
}

// Translates the movie from its first line to its end or to the line that stops it. A copied
// line, a subtitle, a dropped row and a frame line are translated as they are read however long
// they are, so none of them is held in memory.
io::ReadEnd translateLines(io::BlockReader& input, fm2::Fm2Writer& output, HeaderState& state) {
  LongLine longLine = LongLine::skipped;
  SubtitleProgress subtitle;
  bool runMayFollow = false;  // the last line was a frame line of a length a run can have
  const auto translateLine = [&](std::string_view line) {
    // Frame lines are nearly every line of a movie; only they are handled inline here.
    runMayFollow = false;
    if (isFrameLine(line)) {
      convertFrameLine(line, state.gamepadCount, output);
      runMayFollow = line.size() >= kShortestRunLine && line.size() <= kLongestRunLine;
      return output.good();
    }
    if (line.empty()) return true;
    state.lineIsLong = line.size() > input.lineRoom();
    return translateHeaderLine(line, output, state);
  };
  const auto takesInPieces = [&](std::string_view start) {
    state.lineIsLong = true;
    longLine = isFrameLine(start) ? LongLine::frame : longLineFor(start);
    return longLine != LongLine::gathered;
  };
  const auto translateNextPiece = [&](std::string_view bytes, bool ends) {
    // A frame line's first piece, its start, holds all of it that is converted.
    if (longLine == LongLine::frame) {
      longLine = LongLine::skipped;
      return translateLine(bytes);
    }
    translatePiece(bytes, ends, longLine, subtitle, output);
    return output.good();
  };
  // The frame lines after a frame line are converted in runs while they are like it.
  const auto takeFrameLines = [&](const char* from, const char* end) -> const char* {
    if (!runMayFollow) return from;
    runMayFollow = false;
    const char* const left = convertFrameRun(from, end, state.gamepadCount, output);
    return output.good() ? left : nullptr;
  };
  return io::readLines(input, kCtrlZ, translateLine, takesInPieces, translateNextPiece,
                       takeFrameLines);
}

// A BKM movie: every line read from its bytes and translated by the key table, its FM2
// written behind, since it converts faster than its blocks are read (a thread reading ahead
// would only add the copies of every block between processors).
class BkmTranslation final : public formats::MovieTranslation {
 public:
  BkmTranslation(io::Source& input, const formats::WarningHandler& warn,
                 const std::optional<std::string>& romChecksum,
                 std::optional<std::uint64_t> inputBytes)
      : input_(input),
        inputBytes_(inputBytes),
        romChecksum_(romChecksum),
        state_{.gamepadCount = kStandardGamepads,
               .ended = std::nullopt,
               .warn = warn,
               .checksumGiven = romChecksum.has_value()} {}

  io::Source& source() override { return input_; }
  std::optional<std::uint64_t> sourceBytes() const override { return inputBytes_; }
  formats::Overlap overlap() const override { return formats::Overlap::writeBehind; }
  // Writes the FM2 header lines every movie begins with, then translates the movie's lines.
  io::ReadEnd translate(io::BlockReader& reader, fm2::Fm2Writer& output) override {
    output.writeLine(fm2::kFm2FirstLine);
    output.writeFlagLine(fm2::Key::port0, true);
    output.writeFlagLine(fm2::Key::port1, true);
    if (romChecksum_) output.writeChecksumLine(*romChecksum_);
    return translateLines(reader, output, state_);
  }
  std::optional<Outcome> stopped() const override { return state_.ended; }
  // Only a line of hundreds of megabytes needs memory beyond the blocks: the copies its header
  // row or subtitle makes of it.
  Outcome memoryShort() const override {
    return state_.lineIsLong ? End::lineTooLong : End::notEnoughMemory;
  }

 private:
  io::Source& input_;
  std::optional<std::uint64_t> inputBytes_;
  const std::optional<std::string>& romChecksum_;
  HeaderState state_;
};

}  // namespace

Outcome translateMovie(io::Source& input, io::Sink& output, const formats::WarningHandler& warn,
                       const formats::ConversionShape& shape,
                       const std::optional<std::string>& romChecksum,
                       std::optional<std::uint64_t> inputBytes) {
  BkmTranslation movie(input, warn, romChecksum, inputBytes);
  return formats::convertMovie(movie, output, shape);
}

}  // namespace reelwright::bkm
