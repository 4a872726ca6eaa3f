// The ports and region of a BK2 movie's console, from its SyncSettings.json.
#pragma once

#include <string>
#include <string_view>

namespace reelwright::bk2 {

// What is plugged into a port of the console.
enum class Device { unplugged, gamepad, fourScore, other };

// How a core names the gamepads of its ports.
enum class PadNames {
  // NesHawk and the older QuickNES settings: the first plugged port's gamepad is P1; a Four
  // Score's pads are P1 and P2 on the left port, P3 and P4 on the right.
  firstPlugged,
  // quickerNES: a gamepad on port 2 is always P2; a Four Score's pads are P1 and P3 on port 1,
  // P2 and P4 on port 2.
  byPort,
};

struct Ports {
  bool known = false;     // read from the sync settings; else the LogKey's gamepads decide
  bool quickNes = false;  // the settings are the QuickNES cores', not NesHawk's
  Device left = Device::unplugged, right = Device::unplugged;
  PadNames names = PadNames::firstPlugged;
  std::string otherName = {};  // the device FM2 can't carry, as the settings name it
  int region = 0;              // 0 default, 1 NTSC, 2 PAL, 3 Dendy
};

// The most a settings entry may nest and hold: real ones nest three deep and hold a few dozen
// values. Settings beyond either are read as absent, as text that is not JSON is.
inline constexpr int kDeepestSettings = 32;
inline constexpr int kMostSettingsValues = 4096;

// The ports and region of NesHawk's or QuickNES's SyncSettings.json; unknown for any other
// text, or one that is not JSON. A field that is missing, of another type or a number out of
// its range takes BizHawk's default; an enumeration's value may be its name, in any letter
// case ("PAL", "Gamepad"), or its number. Reads without building the document, so its memory
// does not grow with the text. Throws std::bad_alloc when memory for a key or a value can't be
// had.
Ports readSyncSettings(std::string_view json);

}  // namespace reelwright::bk2
