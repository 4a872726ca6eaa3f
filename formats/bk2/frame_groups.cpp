/*
 * Measures a frame line's groups from pieces of any size: bytes are tallied as they come, and a
 * character split between pieces is held back until later bytes complete it.
 */
#include "formats/bk2/frame_groups.h"

#include "text/unicode.h"

namespace reelwright::bk2 {

void FrameGroups::add(std::string_view bytes) {
  if (cut_.empty()) {
    count(bytes);
    return;
  }
  // The character cut at the end of the last piece, completed by this one's first bytes.
  std::string joined = std::move(cut_);
  cut_.clear();
  const std::size_t completing = std::min<std::size_t>(bytes.size(), 4);
  joined.append(bytes.substr(0, completing));
  const std::size_t held = joined.size() - completing;
  const text::CodePoint point = text::codePointAt(joined, 0);
  if (point.cut && bytes.size() < 4) {
    cut_ = std::move(joined);
    return;
  }
  count(std::string_view(joined).substr(0, point.bytes));
  // Skips only what the held bytes lacked: with E2 82 held and AC first here, point.bytes is 3 and
  // held is 2, so one byte goes.
  bytes.remove_prefix(point.bytes - held);
  count(bytes);
}

void FrameGroups::count(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    if (sizes_.size() > kMostCoreGroups) return;  // more groups than any core's line has
    const char c = bytes[at];
    std::size_t units = 1;
    if ((c & 0x80) == 0) {
      ++at;
    } else {
      const text::CodePoint point = text::codePointAt(bytes, at);
      if (point.cut) {
        cut_ = bytes.substr(at);
        return;
      }
      at += point.bytes;
      units = text::utf16Units(point.value);
    }
    if (!started_) {
      started_ = true;
    } else if (c != '|') {
      running_ += units;
    } else if (running_ > 0) {
      // A group is stored only at the "|" that closes it, so "||" adds none and an unclosed last
      // group stays in running_.
      if (sizes_.size() <= kMostCoreGroups) sizes_.push_back(running_);
      running_ = 0;
    }
  }
}

}  // namespace reelwright::bk2
