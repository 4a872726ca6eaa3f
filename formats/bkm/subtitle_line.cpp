#include "formats/bkm/subtitle_line.h"

#include <algorithm>
#include <cstring>

#include "fm2/fm2_writer.h"
#include "formats/bizhawk/field_masks.h"

namespace reelwright::bkm {
namespace {

using bizhawk::masks::kBlankBlock;
namespace masks = bizhawk::masks;

// Bytes of the line normalised at a time, on the stack.
constexpr std::size_t kNormalizedChunk = 4096;

constexpr int kFrameField = 2;
constexpr int kLastField = 6;  // the colour: a line that has it is a subtitle
constexpr int kMessageField = 7;

// Copies `line` to `out` with every tab, LF and CR turned into a space and every run of spaces
// into one space, and returns the length written, never more than the line's: the same text as
// replacing each of those characters by a space and then two spaces by one until nothing
// changes, built in one pass. `lastWasBlank` says whether the byte before `line` was a blank,
// and is left saying whether its last byte is one (it is kept in a local meanwhile, which the
// stores to `out` can't change).
//
// The line is taken sixteen bytes at a time with the mask of their blanks: sixteen bytes
// without a blank are copied at once and sixteen blanks skipped at once, so a subtitle of
// millions of spaces, or of text, costs one pass over it; in a mix, every byte is stored and the
// end moves on past it unless it is a blank after a blank, so words and blanks that alternate
// cost no mispredicted branch.
std::size_t normalizeBlanks(std::string_view line, char* const out, bool& lastWasBlank) {
  bool afterBlank = lastWasBlank;
  std::size_t length = 0;
  for (std::size_t i = 0; i < line.size(); i += kBlankBlock) {
    const char* const bytes = line.data() + i;
    const std::size_t count = std::min(kBlankBlock, line.size() - i);
    char last[kBlankBlock] = {};  // the last bytes, padded with NULs, which are not blanks
    if (count < kBlankBlock) std::memcpy(last, bytes, count);
    const unsigned blanks = masks::blanks(count < kBlankBlock ? last : bytes);
    if (blanks == 0 && count == kBlankBlock) {
      std::memcpy(out + length, bytes, kBlankBlock);
      length += kBlankBlock;
      afterBlank = false;
      continue;
    }
    if (blanks == 0xFFFF) {
      if (!afterBlank) out[length++] = ' ';
      afterBlank = true;
      continue;
    }
    // A blank is dropped when a blank comes before it; the rest are kept, blanks as spaces.
    const unsigned dropped = blanks & ((blanks << 1) | unsigned{afterBlank});
    for (std::size_t k = 0; k < count; ++k) {
      out[length] = (blanks >> k) & 1U ? ' ' : bytes[k];
      length += ((dropped >> k) & 1U) ^ 1U;
    }
    afterBlank = (blanks >> (count - 1)) & 1U;
  }
  lastWasBlank = afterBlank;
  return length;
}

// Takes normalised text, where every blank is a single space: each space ends a field, until
// the message begins.
void takeNormalized(std::string_view text, SubtitleProgress& progress, fm2::Fm2Writer& output) {
  while (progress.field < kMessageField && !text.empty()) {
    if (progress.field == kLastField && !progress.begun) {
      progress.begun = true;
      output.write(fm2::kSubtitleKeyword);
      output.write(" ");
      output.write(progress.frame);
    }
    const std::size_t separator = text.find(' ');
    if (progress.field == kFrameField) progress.frame.append(text.substr(0, separator));
    if (separator == std::string_view::npos) return;
    text.remove_prefix(separator + 1);
    // Fields 3 to 6 (BizHawk's position, duration and colour) have no place in FM2.
    if (++progress.field == kMessageField) output.write(" ");
  }
  if (text.empty()) return;
  // No space follows a separator, so trimming the message only drops a space at its end.
  if (progress.spaceHeld) output.write(" ");
  progress.spaceHeld = text.back() == ' ';
  if (progress.spaceHeld) text.remove_suffix(1);
  output.write(text);
}

}  // namespace

void convertSubtitlePiece(std::string_view piece, SubtitleProgress& progress,
                          fm2::Fm2Writer& output) {
  char normalized[kNormalizedChunk];
  while (!piece.empty()) {
    const std::string_view chunk = piece.substr(0, kNormalizedChunk);
    const std::size_t length = normalizeBlanks(chunk, normalized, progress.afterBlank);
    takeNormalized(std::string_view(normalized, length), progress, output);
    piece.remove_prefix(chunk.size());
  }
}

bool finishSubtitle(SubtitleProgress& progress, fm2::Fm2Writer& output) {
  if (!progress.begun) return false;
  // The message's space, written even when nothing follows the sixth field.
  if (progress.field < kMessageField) output.write(" ");
  return true;
}

bool convertSubtitleLine(std::string_view line, fm2::Fm2Writer& output) {
  SubtitleProgress progress;
  convertSubtitlePiece(line, progress, output);
  return finishSubtitle(progress, output);
}

}  // namespace reelwright::bkm
