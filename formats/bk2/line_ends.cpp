#include "formats/bk2/line_ends.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "io/byte_masks.h"

namespace reelwright::bk2 {

std::vector<std::string_view> linesOf(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
    lines.push_back(text.substr(0, end));
    std::size_t next = end + 1;
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++next;
    text.remove_prefix(std::min(next, text.size()));
  }
  return lines;
}

io::ReadResult LoneCrToLineFeed::read(char* bytes, std::size_t size) {
  if (size == 0) return {.size = 0, .ended = inputEnded_ && !haveNext_};
  std::size_t filled = 0;
  if (haveNext_) {
    bytes[filled++] = next_;
    haveNext_ = false;
  }
  if (!inputEnded_ && filled < size) {
    const io::ReadResult got = input_.read(bytes + filled, size - filled);
    if (got.failed) return got;
    filled += got.size;
    inputEnded_ = got.ended;
  }
  if (filled > 0 && bytes[filled - 1] == '\r' && !inputEnded_) {
    const io::ReadResult ahead = input_.read(&next_, 1);
    if (ahead.failed) return ahead;
    haveNext_ = ahead.size == 1;
    inputEnded_ = ahead.ended;
  }
  // A CR is alone when the byte after it, here or read ahead, is not LF. The bytes are looked
  // at 64 at a time with the byte after them; most logs end their lines in CR LF, and such
  // blocks need nothing changed.
  const auto lone = [&](std::size_t at) {
    return at + 1 < filled ? bytes[at + 1] != '\n' : !(haveNext_ && next_ == '\n');
  };
  constexpr std::size_t kBlock = io::masks::kLineFeedBlock;
  // The whole blocks of 64 (each with the byte after it) are first asked at once.
  const std::size_t whole = filled == 0 ? 0 : (filled - 1) / kBlock * kBlock;
  std::size_t at = io::masks::anyLoneCarriageReturn(bytes, whole) ? 0 : whole;
  for (; at + kBlock < filled; at += kBlock) {
    for (std::uint64_t alone = io::masks::loneCarriageReturns(bytes + at); alone != 0;
         alone &= alone - 1) {
      bytes[at + static_cast<std::size_t>(std::countr_zero(alone))] = '\n';
    }
  }
  for (; at < filled; ++at) {
    if (bytes[at] == '\r' && lone(at)) bytes[at] = '\n';
  }
  return {.size = filled, .ended = inputEnded_ && !haveNext_};
}

}  // namespace reelwright::bk2
