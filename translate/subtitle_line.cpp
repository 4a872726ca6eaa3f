#include "translate/subtitle_line.h"

#include <string>

#include "translate/output.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace reelwright::translate {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Where the run of blanks (wantBlank) or of other bytes (!wantBlank) that starts at `from`
// ends. Sixteen bytes are tested at a time where the processor allows, so a subtitle holding
// millions of spaces, or of text, costs about one pass over it.
std::size_t runEnd(std::string_view line, std::size_t from, bool wantBlank) {
  std::size_t i = from;
#if defined(__SSE2__) || defined(_M_X64)
  const unsigned wanted = wantBlank ? 0xFFFF : 0;
  for (; i + 16 <= line.size(); i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + i));
    const __m128i blank = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')),
                                                    _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t'))),
                                       _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')),
                                                    _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'))));
    if (static_cast<unsigned>(_mm_movemask_epi8(blank)) != wanted) break;
  }
#endif
  while (i < line.size() && isBlank(line[i]) == wantBlank) ++i;
  return i;
}

// The line with every tab, LF and CR turned into a space and every run of spaces into one
// space: the same text as replacing each of those characters by a space and then two spaces
// by one until nothing changes, built in one pass. It is never longer than the line, so its
// room is taken once: growing it as it fills would, for a line of a hundred megabytes, hold up
// to three times the line at the moment of a reallocation.
std::string normalizedBlanks(std::string_view line) {
  std::string normalized;
  normalized.reserve(line.size());
  std::size_t i = 0;
  while (i < line.size()) {
    const std::size_t textEnd = runEnd(line, i, false);
    normalized.append(line, i, textEnd - i);
    if (textEnd == line.size()) break;
    normalized.push_back(' ');
    i = runEnd(line, textEnd, true);
  }
  return normalized;
}

}  // namespace

void convertSubtitleLine(std::string_view line, std::ostream& output) {
  writeText(output, "subtitle");
  const std::string normalized = normalizedBlanks(line);
  const std::string_view fields(normalized);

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
