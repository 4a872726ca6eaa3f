#include "translate/subtitle_line.h"

#include "text/text_helpers.h"
#include "translate/output.h"

namespace reelwright::translate {

using text::replaceAll;
using text::trimWhitespace;

void convertSubtitleLine(std::string line, std::ostream& output) {
  writeText(output, "subtitle");

  line = replaceAll("\t", " ", std::move(line));
  line = replaceAll("\n", " ", std::move(line));
  line = replaceAll("\r", " ", std::move(line));
  // Each pass halves every run of spaces, so a run of n spaces takes about log2(n) passes
  // over a text that shrinks each time: linear in the line overall.
  while (line.find("  ") != std::string::npos) line = replaceAll("  ", " ", std::move(line));

  const std::size_t frameStart = line.find(' ');
  if (frameStart == std::string::npos) return;
  const std::size_t frameEnd = line.find(' ', frameStart + 1);
  if (frameEnd == std::string::npos) return;
  writeText(output, " ");
  writeText(output, std::string_view(line).substr(frameStart + 1, frameEnd - frameStart - 1));

  // Fields 3 to 6 (BizHawk's position, duration and colour) have no place in FM2.
  std::size_t separator = frameEnd;
  for (int field = 3; field <= 6; ++field) {
    separator = line.find(' ', separator + 1);
    if (separator == std::string::npos) return;
  }
  writeText(output, " ");
  writeText(output, trimWhitespace(std::string_view(line).substr(separator + 1)));
}

}  // namespace reelwright::translate
