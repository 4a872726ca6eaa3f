#include "formats/bkm/frame_line.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "formats/bizhawk/frame_runs.h"

namespace reelwright::bkm {
namespace {

inline constexpr std::size_t kCommand = 1;
inline constexpr char kReset = 'r';

// The lanes of an FM2 frame line with `gamepads` fields made of a BKM frame line: a soft reset
// for "r", each button from its place in the gamepad's BKM field.
std::vector<bizhawk::RunLane> bkmLanes(std::size_t gamepads) {
  std::vector<bizhawk::RunLane> lanes;
  for (const fm2::LineByte& byte : fm2::frameLineLayout(std::vector<bool>(gamepads, true))) {
    switch (byte.kind) {
      case fm2::LineByte::Kind::fixed:
        lanes.push_back(bizhawk::fixedLane(byte.text));
        break;
      case fm2::LineByte::Kind::command:
        lanes.push_back({.source = kCommand, .match = kReset, .base = '1', .flip = '1' ^ '0'});
        break;
      case fm2::LineByte::Kind::button:
        lanes.push_back(bizhawk::buttonLane(detail::kFirstField +
                                                byte.field * detail::kFieldStride +
                                                detail::kBkmOffsets[byte.button],
                                            byte.text));
        break;
    }
  }
  return lanes;
}

// The runs of BKM frame lines with 0 to 4 gamepads: any line length, nothing fixed in place.
const std::array<bizhawk::FrameRuns, kFourScoreGamepads + 1>& bkmRuns() {
  static const std::array<bizhawk::FrameRuns, kFourScoreGamepads + 1> runs = [] {
    std::array<std::optional<bizhawk::FrameRuns>, kFourScoreGamepads + 1> made;
    for (std::size_t gamepads = 0; gamepads < made.size(); ++gamepads) {
      made[gamepads] = bizhawk::FrameRuns::make(bkmLanes(gamepads), {});
      if (!made[gamepads]) throw std::logic_error("a BKM frame line that runs can't make");
    }
    return std::array<bizhawk::FrameRuns, kFourScoreGamepads + 1>{*made[0], *made[1], *made[2],
                                                                  *made[3], *made[4]};
  }();
  return runs;
}

}  // namespace

const char* convertFrameRun(const char* begin, const char* end, int gamepadCount,
                            fm2::Fm2Writer& output) {
  const std::optional<bizhawk::RunLine> first = bizhawk::runLineAt(begin, end);
  if (!first) return begin;
  // The first line's length decides how many gamepads fit in it.
  std::size_t gamepads = static_cast<std::size_t>(std::clamp(gamepadCount, 0, kFourScoreGamepads));
  while (gamepads > 0 &&
         detail::kFirstField + gamepads * detail::kFieldStride - 1 > first->content) {
    --gamepads;
  }
  return bkmRuns()[gamepads].convert(begin, end, *first, output);
}

}  // namespace reelwright::bkm
