// The frame lines of a BK2 movie that are converted in runs: those of the usual shape, nothing
// pressed but gamepad buttons on plugged ports.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "formats/bizhawk/frame_runs.h"
#include "formats/bk2/controls.h"

namespace reelwright::bk2 {

// The runs of the usual shape of a layout's frame lines: its gamepads' buttons moved into FM2's
// order, each separator a "|" and every other control released (a line that presses a command,
// a control FM2 drops or a gamepad on an unplugged port is converted alone). Lines of the
// shape with their last "|" are run, and so are longer ones, whose bytes after the LogKey's
// controls BizHawk never reads (a LogKey of one gamepad over lines that carry two fields): the
// runs for each length are made when a line of it first comes.
class LayoutRuns {
 public:
  explicit LayoutRuns(const Layout& layout);

  // The length of the shortest line that is run (the usual shape's, with its last "|"), or 0
  // when the shape can't be run.
  std::size_t shortest() const { return shortest_; }
  // The runs of lines of `content` bytes, or none when lines of that length can't be run.
  const bizhawk::FrameRuns* of(std::size_t content);

 private:
  std::vector<bizhawk::RunLane> lanes_;
  std::vector<bizhawk::FixedByte> fixed_;
  std::size_t shortest_ = 0;
  // The lengths tried so far and their runs, where they can be run: a log has one or two.
  std::vector<std::pair<std::size_t, std::optional<bizhawk::FrameRuns>>> made_;
};

}  // namespace reelwright::bk2
