// What a BK2 movie's frame lines hold: its LogKey's controls on the console's ports, each turned
// into an FM2 command bit or a button of an FM2 gamepad field.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/bk2/frame_groups.h"
#include "formats/bk2/rejection.h"
#include "formats/bk2/sync_settings.h"
#include "formats/outcome.h"

namespace reelwright::bk2 {

// What a layout's frame lines can press that FM2 can't play; the conversion goes on.
enum class LayoutWarning {
  gamepadUnplugged,  // a gamepad of the movie presses buttons on a port that is unplugged
  count,
};

inline constexpr formats::MessageRow<LayoutWarning> kLayoutWarnings[] = {
    {LayoutWarning::gamepadUnplugged,
     {"Warning: A gamepad of the movie presses buttons on an unplugged port; FM2 can't play "
      "them, so they are dropped."}},
};
constexpr const auto& warningRows(LayoutWarning) { return kLayoutWarnings; }

// One control of a frame line, in the LogKey's order.
struct Control {
  enum class Kind { command, button, dropped } kind = Kind::dropped;
  unsigned bit = 0;  // the FM2 command bit, or the FM2 button bit of the field
  int field = 0;     // the FM2 field of a button
};

// A gamepad's eight buttons logged side by side, as every core logs them: read at once.
struct PadGroup {
  std::size_t position = 0;             // of its first button in a frame line of the usual shape
  int field = -1;                       // its FM2 field, or -1 on an unplugged port
  std::array<std::uint8_t, 256> fm2{};  // FM2's buttons for each set of the group's pressed ones
};

// How the frame lines of a movie become FM2 frame lines.
struct Layout {
  std::vector<Control> controls;  // every control of the LogKey, in order
  std::vector<bool> plugged;      // each FM2 field: a gamepad's, or empty
  bool fourScore = false;
  // The usual shape of a frame line, read without walking it: "|", the LogKey's groups each
  // followed by "|", no other "|" among them.
  std::size_t length = 0;               // bytes of such a line up to its last control
  std::vector<std::size_t> separators;  // the positions of its "|" between groups
  std::vector<PadGroup> pads;           // its gamepad groups
  std::vector<std::pair<std::size_t, Control>> singles;  // its other controls, by position
};

// The layout of a movie whose LogKey is `logKey` (without "LogKey:"), whose first frame line
// has the groups `firstFrame` (none without frames) and whose core is `core`, on `ports`. A
// control or a device FM2 can't carry is refused, with its name; nothing is returned otherwise.
formats::Refusal makeLayout(std::string_view logKey, const FrameGroups& firstFrame,
                            std::string_view core, const Ports& ports, Layout& layout);

}  // namespace reelwright::bk2
