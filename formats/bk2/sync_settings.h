// The ports and region of a BK2 movie's console, from its SyncSettings.json.
#pragma once

#include <string>
#include <string_view>

namespace reelwright::bk2 {

// What is plugged into a port of the console.
enum class Device { unplugged, gamepad, fourScore, other };

struct Ports {
  bool known = false;  // read from the sync settings; else the LogKey's gamepads decide
  Device left = Device::unplugged, right = Device::unplugged;
  std::string otherName;  // the device FM2 can't carry, as the settings name it
  int region = 0;         // 0 default, 1 NTSC, 2 PAL, 3 Dendy
};

// The ports and region of NesHawk's or QuickNES's SyncSettings.json; unknown for any other
// text, or one that is not JSON.
Ports readSyncSettings(std::string_view json);

}  // namespace reelwright::bk2
