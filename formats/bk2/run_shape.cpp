#include "formats/bk2/run_shape.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

#include "fm2/fm2_writer.h"

namespace reelwright::bk2 {
namespace {

using bizhawk::FixedByte;
using bizhawk::RunLane;

constexpr std::size_t kButtons = 8;

// Where each FM2 button of the gamepad `pad` comes from: the BK2 button its table maps onto it.
bool sourcesOf(const PadGroup& pad, std::array<std::size_t, kButtons>& source) {
  source.fill(RunLane::kNoSource);
  for (std::size_t i = 0; i < kButtons; ++i) {
    const std::uint8_t fm2 = pad.fm2[std::size_t{1} << i];
    if (std::popcount(fm2) != 1) return false;
    source[static_cast<std::size_t>(std::countr_zero(fm2))] = pad.position + i;
  }
  return true;
}

// The bytes a line of the usual shape must hold for its lanes to mean what they say: each
// separator, every control that is not a plugged gamepad's button released. Nothing when a
// button stands outside a gamepad's group.
std::optional<std::vector<FixedByte>> fixedBytes(const Layout& layout) {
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
  return fixed;
}

}  // namespace

LayoutRuns::LayoutRuns(const Layout& layout) {
  const std::optional<std::vector<FixedByte>> fixed = fixedBytes(layout);
  if (!fixed) return;
  // Each plugged field's buttons from its gamepad's group, "." where the LogKey names none.
  std::vector<std::array<std::size_t, kButtons>> sources(layout.plugged.size());
  for (auto& source : sources) source.fill(RunLane::kNoSource);
  for (const PadGroup& pad : layout.pads) {
    const auto field = static_cast<std::size_t>(pad.field);
    if (pad.field >= 0 && field < sources.size() && !sourcesOf(pad, sources[field])) return;
  }
  for (const fm2::LineByte& byte : fm2::frameLineLayout(layout.plugged)) {
    using Kind = fm2::LineByte::Kind;
    if (byte.kind == Kind::fixed) {
      lanes_.push_back(bizhawk::fixedLane(byte.text));
    } else if (byte.kind == Kind::command) {
      lanes_.push_back(bizhawk::fixedLane('0'));  // a line that presses a command is run alone
    } else if (const std::size_t source = sources[byte.field][byte.button];
               source == RunLane::kNoSource) {
      lanes_.push_back(bizhawk::fixedLane('.'));
    } else {
      lanes_.push_back(bizhawk::buttonLane(source, byte.text));
    }
  }
  fixed_ = *fixed;
  shortest_ = layout.length + 1;
}

const bizhawk::FrameRuns* LayoutRuns::of(std::size_t content) {
  if (shortest_ == 0 || content < shortest_ || content > bizhawk::kLongestRunLine) return nullptr;
  auto tried = std::find_if(made_.begin(), made_.end(),
                            [&](const auto& length) { return length.first == content; });
  if (tried == made_.end()) {
    tried = made_.emplace(made_.end(), content, bizhawk::FrameRuns::make(lanes_, fixed_, content));
  }
  return tried->second ? &*tried->second : nullptr;
}

}  // namespace reelwright::bk2
