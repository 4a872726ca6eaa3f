#include "translate/subtitle_line.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "text/text_helpers.h"
#include "translate/byte_masks.h"
#include "translate/output.h"

namespace reelwright::translate {
namespace {

using masks::kBlankBlock;

// Copies `line` to `out` with every tab, LF and CR turned into a space and every run of spaces
// into one space, and returns the length written, never more than the line's: the same text as
// replacing each of those characters by a space and then two spaces by one until nothing
// changes, built in one pass. Sixteen bytes without a blank are copied at once and sixteen
// blanks skipped at once, so a subtitle of millions of spaces, or of text, costs one pass over
// it; other bytes are each stored, and the end moves on past one unless it is a blank after a
// blank, so words and blanks that alternate cost no mispredicted branch.
std::size_t normalizeBlanks(std::string_view line, char* const out) {
  std::size_t length = 0;
  bool afterBlank = false;
  std::size_t i = 0;
  while (i < line.size()) {
    if (i + kBlankBlock <= line.size()) {
      const unsigned blanks = masks::blanks(line.data() + i);
      if (blanks == 0) {
        std::memcpy(out + length, line.data() + i, kBlankBlock);
        length += kBlankBlock;
        afterBlank = false;
        i += kBlankBlock;
        continue;
      }
      if (blanks == 0xFFFF) {
        if (!afterBlank) out[length++] = ' ';
        afterBlank = true;
        i += kBlankBlock;
        continue;
      }
    }
    for (const std::size_t end = std::min(i + kBlankBlock, line.size()); i < end; ++i) {
      const bool blank = text::isBlank(line[i]);
      out[length] = blank ? ' ' : line[i];
      length += static_cast<std::size_t>(!(blank && afterBlank));
      afterBlank = blank;
    }
  }
  return length;
}

}  // namespace

void convertSubtitleLine(std::string_view line, OutputBlock& output) {
  writeText(output, "subtitle");
  // Room for the whole line, left uninitialised: only what is written is ever touched, so a
  // line of spaces costs no memory beyond the line, and one of text one copy of it.
  const std::unique_ptr<char[]> normalized = std::make_unique_for_overwrite<char[]>(line.size());
  const std::string_view fields(normalized.get(), normalizeBlanks(line, normalized.get()));

  const std::size_t frameStart = fields.find(' ');
  if (frameStart == std::string_view::npos) return;
  const std::size_t frameEnd = fields.find(' ', frameStart + 1);
  if (frameEnd == std::string_view::npos) return;
  writeText(output, " ");
  writeText(output, fields.substr(frameStart + 1, frameEnd - frameStart - 1));

  // Fields 3 to 6 (BizHawk's position, duration and colour) have no place in FM2.
  std::size_t separator = frameEnd;
  for (int field = 3; field <= 6; ++field) {
    separator = fields.find(' ', separator + 1);
    if (separator == std::string_view::npos) return;
  }
  // Blanks are single spaces by now, and none follows a separator: trimming the message only
  // drops a space at its end. It is trimmed in place, not copied, as it may be most of a
  // very long line.
  std::string_view message = fields.substr(separator + 1);
  if (!message.empty() && message.back() == ' ') message.remove_suffix(1);
  writeText(output, " ");
  writeText(output, message);
}

}  // namespace reelwright::translate
