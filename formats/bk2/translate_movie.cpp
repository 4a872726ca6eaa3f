#include "formats/bk2/translate_movie.h"

#include <array>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "fm2/fm2_writer.h"
#include "formats/bk2/comment_lines.h"
#include "formats/bk2/entry_text.h"
#include "formats/bk2/frame_line.h"
#include "formats/bk2/line_ends.h"
#include "formats/bk2/run_shape.h"
#include "formats/conversion.h"
#include "io/block_reader.h"
#include "io/read_lines.h"

namespace reelwright::bk2 {
namespace {

using formats::End;
using formats::Outcome;

struct FrameState {
  const Movie& movie;
  const formats::WarningHandler& warn;
  bool seenFrame = false;
  bool warnedUnplugged = false;
  std::optional<Outcome> ended;
  // The runs of the layout's usual shape.
  LayoutRuns runs;
  // A LogKey line taken in pieces: how much of it has been compared, and whether it differs
  // from the movie's LogKey line so far.
  std::size_t keyCompared = 0;
  bool keyDiffers = false;
};

// Converts one frame line; false when it is shorter than the LogKey.
bool convertFrameLine(std::string_view line, fm2::Fm2Writer& output, FrameState& state) {
  const Layout& layout = state.movie.layout;
  Pressed pressed;
  if (!readFrameLine(line, layout, pressed)) return false;
  if (pressed.dropped && !state.warnedUnplugged) {
    state.warnedUnplugged = true;
    state.warn(LayoutWarning::gamepadUnplugged);
  }
  fm2::FrameLine frame = output.beginFrameLine(pressed.command);
  for (std::size_t field = 0; field < layout.plugged.size(); ++field) {
    if (layout.plugged[field]) {
      frame.addGamepad(pressed.buttons[field]);
    } else {
      frame.addEmptyField();
    }
  }
  output.endFrameLine(frame);
  return true;
}

// Writes the FM2's header lines in FCEUX's order, then the comments and the subtitles; returns
// why an entry of them could not be read, or nothing.
formats::Refusal writeHeader(zip::ZipArchive& archive, const Movie& movie, fm2::Fm2Writer& output) {
  output.writeLine(fm2::kFm2FirstLine);
  using fm2::Key;
  if (movie.emuVersion) output.writeKeyLine(Key::emuVersion, *movie.emuVersion);
  output.writeKeyLine(Key::rerecordCount, movie.rerecordCount);
  output.writeFlagLine(Key::palFlag, movie.pal);
  if (movie.romFilename) output.writeKeyLine(Key::romFilename, *movie.romFilename);
  if (movie.checksum) output.writeChecksumLine(*movie.checksum);
  output.writeKeyLine(Key::guid, movie.guid);
  const Layout& layout = movie.layout;
  output.writeFlagLine(Key::fourscore, layout.fourScore);
  output.writeFlagLine(Key::port0, layout.fourScore || layout.plugged[0]);
  output.writeFlagLine(Key::port1, layout.fourScore || layout.plugged[1]);
  output.writeFlagLine(Key::port2, false);
  if (movie.author) output.writeKeyLine(Key::commentAuthor, *movie.author);
  CommentLineReader comment(&output);
  if (auto refused = forEachLine(
          archive, movie.comments,
          [&](std::string_view bytes) {
            comment.take(bytes);
            return output.good();
          },
          [&] {
            comment.end();
            return output.good();
          })) {
    return refused;
  }
  SubtitleLineReader subtitle(&output);
  return forEachLine(
      archive, movie.subtitles,
      [&](std::string_view bytes) {
        subtitle.take(bytes);
        return output.good();
      },
      [&] {
        subtitle.end();
        return output.good();
      });
}

// A LogKey line after the first frame line that names other controls: the frames after it
// would be read otherwise than BizHawk reads them, by the last LogKey of the log.
bool logKeyHolds(std::string_view line, FrameState& state) {
  if (!state.seenFrame || line.substr(kLogKeyPrefix.size()) == state.movie.logKey) return true;
  state.ended = bk2::Rejection::logKeyChanged;
  return false;
}

// The next piece of a LogKey line too long for the room before a block, compared with the
// movie's LogKey line as it comes, so that none of it is held.
bool logKeyPieceHolds(std::string_view bytes, bool ends, FrameState& state) {
  const std::string_view key = state.movie.logKey;
  const std::size_t lineSize = kLogKeyPrefix.size() + key.size();
  for (const char c : bytes) {
    const std::size_t at = state.keyCompared++;
    const char expected = at < kLogKeyPrefix.size() ? kLogKeyPrefix[at]
                          : at < lineSize           ? key[at - kLogKeyPrefix.size()]
                                                    : '\0';
    if (at >= lineSize || c != expected) {
      state.keyDiffers = true;
      break;
    }
  }
  if (!ends || !state.seenFrame) return true;
  if (!state.keyDiffers && state.keyCompared == lineSize) return true;
  state.ended = bk2::Rejection::logKeyChanged;
  return false;
}

io::ReadEnd translateFrames(io::BlockReader& reader, fm2::Fm2Writer& output, FrameState& state) {
  bool runMayFollow = false;  // the last line was a frame line as long as a run's or longer
  const auto translateLine = [&](std::string_view line) {
    runMayFollow = false;
    if (line.starts_with('|')) {
      state.seenFrame = true;
      if (!convertFrameLine(line, output, state)) {
        state.ended = bk2::Rejection::frameLineTooShort;
        return false;
      }
      runMayFollow = state.runs.shortest() != 0 && line.size() >= state.runs.shortest();
      return output.good();
    }
    return !line.starts_with(kLogKeyPrefix) || logKeyHolds(line, state);
  };
  // A long frame line is converted from its start and the rest of it skipped; a long LogKey
  // line is compared piece by piece; any other long line is skipped, as every line but these
  // is. None of them is held.
  bool inLogKey = false, frameStart = false;
  const auto takesInPieces = [&](std::string_view start) {
    frameStart = start.starts_with('|');
    inLogKey = start.starts_with(kLogKeyPrefix);
    state.keyCompared = 0;
    state.keyDiffers = false;
    return true;
  };
  const auto handlePiece = [&](std::string_view bytes, bool ends) {
    // A frame line's first piece, its start, holds all of it that is converted.
    if (std::exchange(frameStart, false)) return translateLine(bytes);
    if (inLogKey && !logKeyPieceHolds(bytes, ends, state)) return false;
    return output.good() && !state.ended;
  };
  // The frame lines after a frame line are converted in runs while they are like it.
  const auto takeFrameLines = [&](const char* from, const char* end) -> const char* {
    if (!std::exchange(runMayFollow, false)) return from;
    const std::optional<bizhawk::RunLine> first = bizhawk::runLineAt(from, end);
    const bizhawk::FrameRuns* const runs = first ? state.runs.of(first->content) : nullptr;
    const char* const left = runs != nullptr ? runs->convert(from, end, *first, output) : from;
    return output.good() ? left : nullptr;
  };
  return io::readLines<kBizHawkLineEnds>(reader, std::nullopt, translateLine, takesInPieces,
                                         handlePiece, takeFrameLines);
}

// A BK2 movie: its input log inflated from the archive, its lines ending as BizHawk reads them.
// The FM2 is written behind on a thread of its own, as a BKM's: writing ten times the log's
// compressed bytes into the system's files takes longer than inflating them, and ISA-L's inflate
// on a thread of its own, handing blocks to the converting one, ran three times as long (the
// 10M-frame BK2 on two cores: 0.78 of the time on one core, against 1.07 reading ahead).
class Bk2Translation final : public formats::MovieTranslation {
 public:
  Bk2Translation(zip::ZipArchive& archive, const Movie& movie, const formats::WarningHandler& warn)
      : archive_(archive),
        log_(archive, movie.log),
        decoded_(log_),
        state_{.movie = movie,
               .warn = warn,
               .seenFrame = false,
               .warnedUnplugged = false,
               .ended = std::nullopt,
               .runs = LayoutRuns(movie.layout)} {}

  // False when the log can't be started; why is error().
  bool ready() const { return log_.ready(); }
  zip::ZipError error() const { return log_.error(); }

  io::Source& source() override { return decoded_; }
  std::optional<std::uint64_t> sourceBytes() const override { return state_.movie.log.size; }
  formats::Overlap overlap() const override { return formats::Overlap::writeBehind; }
  io::ReadEnd translate(io::BlockReader& reader, fm2::Fm2Writer& output) override {
    if (const formats::Refusal failed = writeHeader(archive_, state_.movie, output)) {
      state_.ended = failed->outcome;
      return io::ReadEnd::stopped;
    }
    return translateFrames(reader, output, state_);
  }
  std::optional<Outcome> stopped() const override { return state_.ended; }
  // The log's own check decides: a damaged log explains a read that failed, and a frame line
  // too short or a LogKey that changes may be the garbage of a log damaged there, so the rest
  // of the log is then inflated and checked.
  Outcome checked(Outcome outcome) override {
    if (outcome == End::notEnoughMemory) return outcome;
    if (state_.ended && log_.error() == zip::ZipError::none) {
      char rest[4096];
      for (io::ReadResult got{}; !got.ended;) got = log_.read(rest, sizeof rest);
    }
    if (log_.error() == zip::ZipError::damaged) return bk2::Rejection::logDamaged;
    if (outcome == End::readFailed && log_.error() != zip::ZipError::none) {
      return outcomeOf(log_.error());
    }
    return outcome;
  }

 private:
  zip::ZipArchive& archive_;
  zip::EntrySource log_;
  DecodedText decoded_;
  FrameState state_;
};

}  // namespace

Outcome translateMovie(zip::ZipArchive& archive, const Movie& movie, io::Sink& output,
                       const formats::WarningHandler& warn, const formats::ConversionShape& shape) {
  try {
    Bk2Translation translation(archive, movie, warn);
    if (!translation.ready()) return outcomeOf(translation.error());
    return formats::convertMovie(translation, output, shape);
  } catch (const std::bad_alloc&) {
    return End::notEnoughMemory;  // the inflate stream's buffer and state
  }
}

}  // namespace reelwright::bk2
