#include "formats/bk2/controls.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "fm2/fm2_writer.h"

namespace reelwright::bk2 {
namespace {

using formats::Outcome;
using formats::Result;

// BizHawk's gamepad buttons in the order it logs them, with the FM2 button bit of each
// (FM2's order is Right, Left, Down, Up, Start, Select, B, A).
struct Button {
  std::string_view name;
  unsigned fm2Bit;
};
constexpr std::array<Button, 8> kButtons = {{{"Up", 3},
                                             {"Down", 2},
                                             {"Left", 1},
                                             {"Right", 0},
                                             {"Start", 4},
                                             {"Select", 5},
                                             {"B", 6},
                                             {"A", 7}}};
// A Four Score's four gamepads are the most a movie has, as FM2's frame lines carry.
constexpr std::size_t kMostPads = fm2::kMostGamepads;
static_assert(kMostCoreGroups == kMostPads + 1, "the console group and a group a gamepad");

// A Four Score's gamepad buttons in the order NesHawk logs them.
constexpr std::array<std::string_view, 8> kFourScoreOrder = {"A",  "B",    "Select", "Start",
                                                             "Up", "Down", "Left",   "Right"};

// The eight button names of gamepad `pad` in `order`.
template <std::size_t kCount>
std::vector<std::string> padGroup(std::size_t pad,
                                  const std::array<std::string_view, kCount>& order) {
  std::vector<std::string> names;
  for (const std::string_view button : order) {
    std::string name = "P";
    name += static_cast<char>('0' + pad);
    name += ' ';
    name += button;
    names.push_back(std::move(name));
  }
  return names;
}

std::array<std::string_view, 8> standardOrder() {
  std::array<std::string_view, 8> order;
  for (std::size_t i = 0; i < kButtons.size(); ++i) order[i] = kButtons[i].name;
  return order;
}

// The console group of a core: the QuickNES cores log Reset first, NesHawk Power.
std::vector<std::string> consoleGroup(bool quickNes) {
  return quickNes ? std::vector<std::string>{"Reset", "Power"}
                  : std::vector<std::string>{"Power", "Reset"};
}

// The console group and `pads` gamepads of the core's own order, for a movie whose ports are
// not known.
std::vector<std::vector<std::string>> coreGroups(bool quickNes, std::size_t pads) {
  std::vector<std::vector<std::string>> groups{consoleGroup(quickNes)};
  for (std::size_t pad = 1; pad <= pads; ++pad) groups.push_back(padGroup(pad, standardOrder()));
  return groups;
}

// The groups of the core's own controller on `ports`, as BizHawk logs a movie without a LogKey:
// the console's, then each plugged gamepad's by its number. NesHawk names its first plugged
// gamepad P1 and logs a Four Score's pads in their own order; quickerNES names a gamepad by its
// port.
std::vector<std::vector<std::string>> coreGroups(bool quickNes, const Ports& ports) {
  std::vector<std::vector<std::string>> groups{consoleGroup(quickNes)};
  const bool fourScore = ports.left == Device::fourScore || ports.right == Device::fourScore;
  if (fourScore) {
    for (std::size_t pad = 1; pad <= kMostPads; ++pad) {
      groups.push_back(quickNes ? padGroup(pad, standardOrder()) : padGroup(pad, kFourScoreOrder));
    }
    return groups;
  }
  std::size_t pad = 0;
  for (const auto& [device, port] : {std::pair{ports.left, 1}, std::pair{ports.right, 2}}) {
    ++pad;
    if (device != Device::gamepad) {
      if (ports.names == PadNames::firstPlugged) --pad;
      continue;
    }
    groups.push_back(padGroup(
        ports.names == PadNames::byPort ? static_cast<std::size_t>(port) : pad, standardOrder()));
  }
  return groups;
}

// The groups of a LogKey: "#" begins each, "|" ends each name.
std::vector<std::vector<std::string>> groupsOf(std::string_view key) {
  std::vector<std::vector<std::string>> groups;
  for (char c : key) {
    if (c == '#' || groups.empty()) groups.emplace_back(1);
    if (c == '#') continue;
    if (c == '|') {
      if (!groups.back().back().empty()) groups.back().emplace_back();
      continue;
    }
    groups.back().back().push_back(c);
  }
  for (auto& group : groups) {
    if (!group.empty() && group.back().empty()) group.pop_back();
  }
  std::erase_if(groups, [](const auto& group) { return group.empty(); });
  return groups;
}

// True when `groups` are a console group of two and gamepads of eight: the core's own shape.
bool coreShaped(const std::vector<std::size_t>& sizes) {
  if (sizes.size() < 2 || sizes.size() > kMostCoreGroups || sizes[0] != 2) return false;
  return std::all_of(sizes.begin() + 1, sizes.end(), [](std::size_t s) { return s == 8; });
}

bool translated(const std::vector<std::vector<std::string>>& groups) {
  for (const auto& group : groups) {
    for (const std::string& name : group) {
      if (std::any_of(name.begin(), name.end(), [](char c) { return (c & 0x80) != 0; })) {
        return true;
      }
    }
  }
  return false;
}

std::vector<std::size_t> sizesOf(const std::vector<std::vector<std::string>>& groups) {
  std::vector<std::size_t> sizes;
  for (const auto& group : groups) sizes.push_back(group.size());
  return sizes;
}

// The groups of names the frame lines are read by: the LogKey's own, or the core's where it has
// none or has them translated into another language and of the sizes of the core's own.
std::vector<std::vector<std::string>> controlGroups(std::string_view logKey,
                                                    const FrameGroups& firstFrame, bool quickNes,
                                                    const Ports& ports) {
  auto groups = groupsOf(logKey);
  const std::vector<std::size_t> sizes = sizesOf(groups);
  if (ports.known) {
    if (!groups.empty() && !translated(groups)) return groups;
    auto own = coreGroups(quickNes, ports);
    return groups.empty() || sizesOf(own) == sizes ? own : groups;
  }
  if (groups.empty()) {
    const std::vector<std::size_t>& lineSizes = firstFrame.sizes();
    return coreGroups(quickNes, coreShaped(lineSizes) ? lineSizes.size() - 1 : 2);
  }
  if (translated(groups) && coreShaped(sizes)) return coreGroups(quickNes, sizes.size() - 1);
  return groups;
}

// The gamepad number (1 to 4) and the FM2 bit of a name such as "P2 Left"; false for others.
bool padButton(std::string_view name, std::size_t& pad, unsigned& bit) {
  if (name.size() < 4 || name[0] != 'P' || name[1] < '1' || name[1] > '4' || name[2] != ' ') {
    return false;
  }
  pad = static_cast<std::size_t>(name[1] - '0');
  for (const Button& button : kButtons) {
    if (name.substr(3) == button.name) {
      bit = button.fm2Bit;
      return true;
    }
  }
  return false;
}

Control controlOf(std::string_view name, const std::array<int, kMostPads + 1>& fieldOf) {
  Control control;
  std::size_t pad = 0;
  if (name == "Power" || name == "Reset") {
    control.kind = Control::Kind::command;
    control.bit = name == "Power" ? 2 : 1;
  } else if (padButton(name, pad, control.bit) && fieldOf[pad] >= 0) {
    control.kind = Control::Kind::button;
    control.field = fieldOf[pad];
  }
  return control;
}

// The gamepad of a group of one gamepad's eight buttons, each once; 0 for any other group.
std::size_t padOfGroup(const std::vector<std::string>& group) {
  std::size_t pad = 0;
  unsigned bits = 0;
  for (const std::string& name : group) {
    std::size_t namePad = 0;
    unsigned bit = 0;
    if (!padButton(name, namePad, bit) || (pad != 0 && namePad != pad)) return 0;
    pad = namePad;
    bits |= 1U << bit;
  }
  return group.size() == 8 && bits == 0xFF ? pad : 0;
}

// The usual shape of the layout's frame lines, with each gamepad group's table.
void shapeOf(const std::vector<std::vector<std::string>>& groups,
             const std::array<int, kMostPads + 1>& fieldOf, Layout& layout) {
  std::size_t position = 1;
  for (const auto& group : groups) {
    if (const std::size_t pad = padOfGroup(group); pad != 0) {
      PadGroup pads{.position = position, .field = fieldOf[pad]};
      std::array<unsigned, 8> bits{};
      for (std::size_t i = 0; i < 8; ++i) {
        std::size_t namePad = 0;
        padButton(group[i], namePad, bits[i]);
      }
      for (unsigned pressed = 0; pressed < 256; ++pressed) {
        unsigned fm2 = 0;
        for (std::size_t i = 0; i < 8; ++i) fm2 |= ((pressed >> i) & 1U) << bits[i];
        pads.fm2[pressed] = static_cast<std::uint8_t>(fm2);
      }
      layout.pads.push_back(pads);
    } else {
      for (std::size_t i = 0; i < group.size(); ++i) {
        layout.singles.emplace_back(position + i, controlOf(group[i], fieldOf));
      }
    }
    position += group.size();
    layout.separators.push_back(position++);
  }
  layout.length = position - 1;
  if (!layout.separators.empty()) layout.separators.pop_back();  // the last "|" may be missing
}

// Gamepad n's FM2 field, or none, and which fields are plugged and whether a Four Score is,
// for a movie whose LogKey names gamepads up to `mostPad`. With a Four Score FM2 takes port 0's
// first pad, port 1's first, port 0's second, port 1's second: NesHawk's P1, P3, P2, P4,
// quickerNES's P1 to P4. Else NesHawk's first plugged port holds P1, and quickerNES's port 2
// always holds P2.
std::array<int, kMostPads + 1> fieldsOf(const Ports& ports, std::string_view core,
                                        std::size_t mostPad, Layout& layout) {
  const PadNames naming = ports.known            ? ports.names
                          : core == "quickerNES" ? PadNames::byPort
                                                 : PadNames::firstPlugged;
  std::array<int, kMostPads + 1> fieldOf{-1, -1, -1, -1, -1};
  layout.fourScore = ports.known
                         ? ports.left == Device::fourScore || ports.right == Device::fourScore
                         : mostPad > 2;
  if (layout.fourScore) {
    layout.plugged.assign(4, true);
    fieldOf = naming == PadNames::byPort ? std::array<int, kMostPads + 1>{-1, 0, 1, 2, 3}
                                         : std::array<int, kMostPads + 1>{-1, 0, 2, 1, 3};
  } else {
    const bool left = ports.known ? ports.left == Device::gamepad : mostPad >= 1;
    const bool right = ports.known ? ports.right == Device::gamepad : mostPad >= 2;
    layout.plugged = {left, right};
    if (naming == PadNames::byPort) {
      fieldOf[1] = left ? 0 : -1;
      fieldOf[2] = right ? 1 : -1;
    } else {
      int pad = 1;
      for (int field = 0; field < 2; ++field) {
        if (layout.plugged[static_cast<std::size_t>(field)])
          fieldOf[static_cast<std::size_t>(pad++)] = field;
      }
    }
  }
  return fieldOf;
}

}  // namespace

formats::Refusal makeLayout(std::string_view logKey, const FrameGroups& firstFrame,
                            std::string_view core, const Ports& ports, Layout& layout) {
  if (ports.left == Device::other || ports.right == Device::other) {
    return Result{bk2::Rejection::controlRejected, ports.otherName};
  }
  // BizHawk plugs a Four Score into both ports or into neither.
  if ((ports.left == Device::fourScore) != (ports.right == Device::fourScore)) {
    return Result{bk2::Rejection::controlRejected, "Four Score on one port"};
  }
  // Without a Core line the core is the one whose settings the movie has.
  const bool quickNes =
      core == "QuickNes" || core == "quickerNES" || (core.empty() && ports.quickNes);
  const auto groups = controlGroups(logKey, firstFrame, quickNes, ports);
  std::vector<std::string> names;
  for (const auto& group : groups) names.insert(names.end(), group.begin(), group.end());
  std::size_t mostPad = 0;
  for (const std::string& name : names) {
    std::size_t pad = 0;
    unsigned bit = 0;
    if (name != "Power" && name != "Reset" && !padButton(name, pad, bit)) {
      return Result{bk2::Rejection::controlRejected, name};
    }
    mostPad = std::max(mostPad, pad);
  }
  const std::array<int, kMostPads + 1> fieldOf = fieldsOf(ports, core, mostPad, layout);
  layout.controls.clear();
  for (const std::string& name : names) layout.controls.push_back(controlOf(name, fieldOf));
  shapeOf(groups, fieldOf, layout);
  return std::nullopt;
}

}  // namespace reelwright::bk2
