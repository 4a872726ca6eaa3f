// The shape of a BK2 movie's first frame line, by which a movie without a LogKey is read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace reelwright::bk2 {

// The most groups a core's own frame line has: the console's and four gamepads'.
inline constexpr std::size_t kMostCoreGroups = 5;

// The sizes of the groups of a frame line ("|..|........|" has 2 and 8), counted as the line's
// bytes come, however long it is: only as many groups as a core's own frame line has, and one
// more, are kept. A group's size is its UTF-16 code units, as BizHawk reads the line.
class FrameGroups {
 public:
  // Counts the next bytes of the line, its first "|" the first of them.
  void add(std::string_view bytes);
  const std::vector<std::size_t>& sizes() const { return sizes_; }

 private:
  std::vector<std::size_t> sizes_;
  void count(std::string_view bytes);

  std::size_t running_ = 0;  // the group being counted
  bool started_ = false;     // the line's first "|" has been passed
  std::string cut_;          // the bytes of a character the last piece ended in
};

}  // namespace reelwright::bk2
