/*
 * Splits a text into views of its lines without copying, so the text must outlive them.
 */
#include "formats/bk2/line_ends.h"

#include <algorithm>

namespace reelwright::bk2 {

std::vector<std::string_view> linesOf(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
    lines.push_back(text.substr(0, end));
    std::size_t next = end + 1;
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++next;
    // Without a line end, next is one past the size, which remove_prefix must not be given.
    text.remove_prefix(std::min(next, text.size()));
  }
  return lines;
}

}  // namespace reelwright::bk2
