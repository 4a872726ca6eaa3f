#include "formats/bk2/run_shape.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "fm2/fm2_writer.h"

namespace reelwright::bk2 {
namespace {

using bizhawk::FixedByte;
using bizhawk::RunLane;

constexpr std::size_t kButtons = 8;

// FM2's letter for its button k.
char letterOf(std::size_t k) { return fm2::frameLineByte(fm2::detail::kFirstField + k, 1).text; }

// The lanes of the gamepad `pad`: FM2's button k from the BK2 button its table maps onto k.
bool addPadLanes(const PadGroup& pad, std::vector<RunLane>& lanes) {
  std::array<std::size_t, kButtons> source{};
  source.fill(RunLane::kNoSource);
  for (std::size_t i = 0; i < kButtons; ++i) {
    const std::uint8_t fm2 = pad.fm2[std::size_t{1} << i];
    if (std::popcount(fm2) != 1) return false;
    source[static_cast<std::size_t>(std::countr_zero(fm2))] = pad.position + i;
  }
  for (std::size_t k = 0; k < kButtons; ++k) {
    lanes.push_back(source[k] == RunLane::kNoSource ? bizhawk::fixedLane('.')
                                                    : bizhawk::buttonLane(source[k], letterOf(k)));
  }
  return true;
}

}  // namespace

std::optional<bizhawk::FrameRuns> runsOf(const Layout& layout) {
  // The FM2 line: "|0|", each field's buttons and "|" (an empty one: "|" alone), "|", CR LF.
  std::vector<RunLane> lanes = {bizhawk::fixedLane('|'), bizhawk::fixedLane('0'),
                                bizhawk::fixedLane('|')};
  std::vector<FixedByte> fixed;
  for (const std::size_t separator : layout.separators) fixed.push_back({separator, '|'});
  for (const auto& [position, control] : layout.singles) {
    if (control.kind == Control::Kind::button) return std::nullopt;
    fixed.push_back({position, '.'});
  }
  for (const PadGroup& pad : layout.pads) {
    if (pad.field >= 0) continue;
    for (std::size_t i = 0; i < kButtons; ++i) fixed.push_back({pad.position + i, '.'});
  }
  for (std::size_t field = 0; field < layout.plugged.size(); ++field) {
    const auto pad = std::find_if(layout.pads.begin(), layout.pads.end(), [&](const PadGroup& p) {
      return p.field == static_cast<int>(field);
    });
    if (layout.plugged[field]) {
      if (pad == layout.pads.end()) {
        for (std::size_t k = 0; k < kButtons; ++k) lanes.push_back(bizhawk::fixedLane('.'));
      } else if (!addPadLanes(*pad, lanes)) {
        return std::nullopt;
      }
    }
    lanes.push_back(bizhawk::fixedLane('|'));
  }
  for (const char c : {'|', '\r', '\n'}) lanes.push_back(bizhawk::fixedLane(c));
  return bizhawk::FrameRuns::make(lanes, fixed, layout.length + 1);
}

}  // namespace reelwright::bk2
