#include "formats/bk2/line_ends.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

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
  const auto ended = [&] { return inputEnded_ && !haveNext_ && !crPending_; };
  if (size == 0) return {.size = 0, .ended = ended()};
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
  if (crPending_ && (filled > 0 || inputEnded_)) {
    // The last read ended in a CR; the byte after it is the first here. Unless that is an LF,
    // the CR was alone: an LF put before this read's bytes ends its line, as CR LF. Past the
    // room asked for, the last byte waits for the next read.
    crPending_ = false;
    if (filled == 0 || bytes[0] != '\n') {
      if (filled == size) {
        next_ = bytes[--filled];
        haveNext_ = true;
      }
      std::memmove(bytes + 1, bytes, filled++);
      bytes[0] = '\n';
    }
  }
  // A CR is alone when the byte after it, here or kept for the next read, is not LF. A CR that
  // ends the bytes read so far is left as it is and decided by the next read: reading one byte
  // ahead would have the inflater decode a block into a buffer of its own and copy it out again.
  // The bytes are looked at 64 at a time with the byte after them; most logs end their lines in
  // CR LF, and such blocks need nothing changed.
  const auto lone = [&](std::size_t at) {
    if (at + 1 < filled) return bytes[at + 1] != '\n';
    if (haveNext_) return next_ != '\n';
    crPending_ = !inputEnded_;
    return inputEnded_;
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
  return {.size = filled, .ended = ended()};
}

}  // namespace reelwright::bk2
