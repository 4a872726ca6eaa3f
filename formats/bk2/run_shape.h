// The frame lines of a BK2 movie that are converted in runs: those of the usual shape, nothing
// pressed but gamepad buttons on plugged ports.
#pragma once

#include <optional>

#include "formats/bizhawk/frame_runs.h"
#include "formats/bk2/controls.h"

namespace reelwright::bk2 {

// The runs of the usual shape of `layout`'s frame lines, with their last "|": its gamepads'
// buttons moved into FM2's order, each separator a "|" and every other control released (a line
// that presses a command, a control FM2 drops or a gamepad on an unplugged port is converted
// alone). Nothing when that shape can't be run.
std::optional<bizhawk::FrameRuns> runsOf(const Layout& layout);

}  // namespace reelwright::bk2
