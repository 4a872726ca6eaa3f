/*
 * Checks how the devices in the two ports are worked out from a movie's sync settings, and which
 * controls or devices keep a movie from becoming FM2. readSyncSettings turns the settings' JSON
 * into a Ports value; makeLayout takes a LogKey and such a value and either returns a refusal or
 * accepts the layout. The two are tested apart: the layout test writes its Ports by hand or passes
 * a default one, so a fault in reading JSON can't show up there.
 */
#include "formats/bk2/controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace reelwright::bk2 {
namespace {

using formats::Outcome;

// A bare member without braces, so that a case can wrap it in the "o" object and append more
// members after a comma. The type name decides whether the ports are known: with another type they
// stay unknown even though Port1 is set.
const std::string kNesHawk =
    R"("$type":"BizHawk.Emulation.Cores.Nintendo.NES.NES+NESSyncSettings, BizHawk.Emulation.Cores")";
const std::string kQuickNes =
    R"("$type":"BizHawk.Emulation.Cores.Consoles.Nintendo.QuickNES.QuickNES+QuickNESSyncSettings, BizHawk.Emulation.Cores")";

std::string neshawk(const std::string& left, const std::string& right, int region = 0) {
  return R"({"o":{)" + kNesHawk + R"(,"Controls":{"Famicom":false,"NesLeftPort":")" + left +
         R"(","NesRightPort":")" + right + R"("},"RegionOverride":)" + std::to_string(region) +
         "}}";
}

TEST(ReadSyncSettings, PortsOfEachCore) {
  struct Case {
    std::string name, json;
    // False for text that isn't valid JSON and for the settings of another core; both ports are
    // then unplugged.
    bool known;
    // The defaults depend on the core. NesHawk without a usable Controls object has a gamepad on
    // the left and nothing on the right, while a QuickNES port whose setting is missing or of the
    // wrong type is unplugged.
    Device left, right;
    // Stays 0 when the setting is missing, isn't written as a whole number or doesn't fit an int.
    // 4294967298 is 2^32 + 2, so cutting it to 32 bits would wrongly give 2; 4294967297 tests
    // Port1 the same way, where the cut would give 1, a gamepad.
    int region = 0;
    // Settings of the QuickNES type give byPort when they hold Port1, and firstPlugged when they
    // hold the older LeftPortConnected, so the type name alone doesn't settle it.
    PadNames names = PadNames::firstPlugged;
  } cases[] = {
      {"NesHawk, two gamepads", neshawk("ControllerNES", "ControllerNES"), true, Device::gamepad,
       Device::gamepad},
      {"NesHawk, right only, PAL", neshawk("UnpluggedNES", "ControllerNES", 2), true,
       Device::unplugged, Device::gamepad, 2},
      {"NesHawk, Four Score", neshawk("FourScore", "FourScore"), true, Device::fourScore,
       Device::fourScore},
      {"NesHawk, Zapper", neshawk("ControllerNES", "Zapper"), true, Device::gamepad, Device::other},
      {"NesHawk without Controls", R"({"o":{)" + kNesHawk + "}}", true, Device::gamepad,
       Device::unplugged},
      {"NesHawk, Controls not an object", R"({"o":{)" + kNesHawk + R"(,"Controls":[1]}})", true,
       Device::gamepad, Device::unplugged},
      {"NesHawk, region past an int", R"({"o":{)" + kNesHawk + R"(,"RegionOverride":4294967298}})",
       true, Device::gamepad, Device::unplugged, 0},
      {"NesHawk, region not a whole number", R"({"o":{)" + kNesHawk + R"(,"RegionOverride":2.0}})",
       true, Device::gamepad, Device::unplugged, 0},
      {"quickerNES ports", R"({"o":{)" + kQuickNes + R"(,"Port1":1,"Port2":0}})", true,
       Device::gamepad, Device::unplugged, 0, PadNames::byPort},
      {"quickerNES Four Score", R"({"o":{)" + kQuickNes + R"(,"Port1":2,"Port2":3}})", true,
       Device::fourScore, Device::fourScore, 0, PadNames::byPort},
      {"quickerNES, a port past an int", R"({"o":{)" + kQuickNes + R"(,"Port1":4294967297}})", true,
       Device::unplugged, Device::unplugged, 0, PadNames::byPort},
      {"QuickNES, older", R"({"o":{)" + kQuickNes + R"(,"LeftPortConnected":true}})", true,
       Device::gamepad, Device::unplugged},
      {"another core", R"({"o":{"$type":"Other+SyncSettings, X","Port1":1}})", false,
       Device::unplugged, Device::unplugged},
      {"a value of another type takes the default",
       R"({"o":{)" + kQuickNes + R"(,"LeftPortConnected":"yes","RightPortConnected":true}})", true,
       Device::unplugged, Device::gamepad},
      {"not JSON", "{\"o\":", false, Device::unplugged, Device::unplugged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Ports ports = readSyncSettings(c.json);
    EXPECT_EQ(ports.known, c.known);
    EXPECT_EQ(ports.left, c.left);
    EXPECT_EQ(ports.right, c.right);
    EXPECT_EQ(ports.region, c.region);
    EXPECT_EQ(ports.names, c.names);
  }
}

// Every control BizHawk logs for the NES that FM2 can't carry frame for frame is refused by its
// name; so is a device in a port.
TEST(MakeLayout, RefusesWhatFm2CantCarry) {
  const std::string pad = "P1 Up|P1 Down|P1 Left|P1 Right|P1 Start|P1 Select|P1 B|P1 A|";
  for (const std::string control : {"FDS Eject", "FDS Insert 0", "Insert Coin P1", "Service Switch",
                                    "P2 Microphone", "P2 Fire", "P2 PP1", "Reset Cycle"}) {
    SCOPED_TRACE(control);
    Layout layout;
    // The control goes into the console's group, between Reset and the gamepad's "#". The last
    // check of this test accepts the same key without it, so the refusal can only come from the
    // added control.
    const formats::Refusal refused =
        makeLayout("#Power|Reset|" + control + "|#" + pad, {}, "NesHawk", {}, layout);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->outcome, Outcome::controlRejected);
    EXPECT_EQ(refused->detail, control);
  }
  Layout layout;
  // The key below lists no Zapper control, so the refusal has to come from the port, and its
  // detail from otherName.
  const Ports zapper{
      .known = true, .left = Device::gamepad, .right = Device::other, .otherName = "Zapper"};
  const formats::Refusal refused =
      makeLayout("#Power|Reset|#" + pad, {}, "NesHawk", zapper, layout);
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->outcome, Outcome::controlRejected);
  EXPECT_EQ(refused->detail, "Zapper");
  // With default ports the plain key is accepted, which shows that the refusals above don't come
  // from the key they share.
  EXPECT_FALSE(makeLayout("#Power|Reset|#" + pad, {}, "NesHawk", {}, layout).has_value());
}

}  // namespace
}  // namespace reelwright::bk2
