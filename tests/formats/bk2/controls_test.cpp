/*
 * Checks the two steps that settle how a BK2 movie's NES input is read. readSyncSettings turns the
 * settings JSON into a Ports. makeLayout turns a LogKey, or those ports when there is no LogKey,
 * into the ordered controls of a frame line. The makeLayout tests build their Ports by hand, so
 * that a mistake in reading JSON can't show up in them. A Refusal with a value names what was
 * refused; one without means that the layout was accepted.
 */
#include "formats/bk2/controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace reelwright::bk2 {
namespace {

using formats::Outcome;

// A bare JSON member without braces, so that a case can wrap it in {"o":{...}} and add more
// members after a comma.
const std::string kNesHawk =
    R"("$type":"BizHawk.Emulation.Cores.Nintendo.NES.NES+NESSyncSettings, BizHawk.Emulation.Cores")";
const std::string kQuickNes =
    R"("$type":"BizHawk.Emulation.Cores.Consoles.Nintendo.QuickNES.QuickNES+QuickNESSyncSettings, BizHawk.Emulation.Cores")";

// The names go into the JSON unescaped, so they must hold no quote or backslash. The region is
// written even when it is 0; the cases that leave RegionOverride out build their JSON themselves.
std::string neshawk(const std::string& left, const std::string& right, int region = 0) {
  return R"({"o":{)" + kNesHawk + R"(,"Controls":{"Famicom":false,"NesLeftPort":")" + left +
         R"(","NesRightPort":")" + right + R"("},"RegionOverride":)" + std::to_string(region) +
         "}}";
}

TEST(ReadSyncSettings, PortsOfEachCore) {
  struct Case {
    std::string name, json;
    // False only where the type is another core's or the text is not JSON, and both ports are then
    // unplugged. A value of a wrong type or range leaves it true and gives that field its default.
    bool known;
    // Settings of a known core that say nothing of the ports give a gamepad on the left and
    // nothing on the right.
    Device left, right;
    // 4294967298 is 2^32 + 2, which cut to 32 bits would be 2, the value for PAL. The 0 expected
    // there shows that such a number is dropped and not wrapped.
    int region = 0;
    // With the QuickNES type, Port1 or Port2 in the JSON makes this byPort, while
    // LeftPortConnected, RightPortConnected or neither leaves firstPlugged. A row that gives it
    // must give the region before it, hence the zeros.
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
      {"quickerNES, a port past an int: a gamepad",
       R"({"o":{)" + kQuickNes + R"(,"Port1":4294967297}})", true, Device::gamepad,
       Device::unplugged, 0, PadNames::byPort},
      {"quickerNES, Port1 missing: a gamepad", R"({"o":{)" + kQuickNes + R"(,"Port2":1}})", true,
       Device::gamepad, Device::gamepad, 0, PadNames::byPort},
      {"quickerNES, ports by name",
       R"({"o":{)" + kQuickNes + R"(,"Port1":"Unplugged","Port2":"gamepad"}})", true,
       Device::unplugged, Device::gamepad, 0, PadNames::byPort},
      {"quickerNES, Four Score by name",
       R"({"o":{)" + kQuickNes + R"(,"Port1":"FourScore","Port2":"FourScore2"}})", true,
       Device::fourScore, Device::fourScore, 0, PadNames::byPort},
      {"quickerNES, a name it does not have: the default",
       R"({"o":{)" + kQuickNes + R"(,"Port1":"Zapper","Port2":"2"}})", true, Device::gamepad,
       Device::other, 0, PadNames::byPort},
      {"QuickNES, older", R"({"o":{)" + kQuickNes + R"(,"LeftPortConnected":true}})", true,
       Device::gamepad, Device::unplugged},
      {"QuickNES, neither field: the left connected", R"({"o":{)" + kQuickNes + "}}", true,
       Device::gamepad, Device::unplugged},
      {"QuickNES, the right alone given",
       R"({"o":{)" + kQuickNes + R"(,"RightPortConnected":true}})", true, Device::gamepad,
       Device::gamepad},
      {"NesHawk, region by name", R"({"o":{)" + kNesHawk + R"(,"RegionOverride":"PAL"}})", true,
       Device::gamepad, Device::unplugged, 2},
      {"NesHawk, Dendy by name in another case",
       R"({"o":{)" + kNesHawk + R"(,"RegionOverride":"dendy"}})", true, Device::gamepad,
       Device::unplugged, 3},
      {"another core", R"({"o":{"$type":"Other+SyncSettings, X","Port1":1}})", false,
       Device::unplugged, Device::unplugged},
      {"a value of another type takes the default",
       R"({"o":{)" + kQuickNes + R"(,"LeftPortConnected":"yes","RightPortConnected":true}})", true,
       Device::gamepad, Device::gamepad},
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
  // Starts without its "#", which the callers put after the console group.
  const std::string pad = "P1 Up|P1 Down|P1 Left|P1 Right|P1 Start|P1 Select|P1 B|P1 A|";
  // Each name is the last control of the console group in a key that is accepted without it, and
  // the ports are left at their defaults, so only that name can cause the refusal.
  for (const std::string control : {"FDS Eject", "FDS Insert 0", "Insert Coin P1", "Service Switch",
                                    "P2 Microphone", "P2 Fire", "P2 PP1", "Reset Cycle"}) {
    SCOPED_TRACE(control);
    Layout layout;
    const formats::Refusal refused =
        makeLayout("#Power|Reset|" + control + "|#" + pad, {}, "NesHawk", {}, layout);
    // An assertion that stops the test, since the lines after it read through the optional.
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->outcome, bk2::Rejection::controlRejected);
    EXPECT_EQ(refused->detail, control);
  }
  Layout layout;
  // The LogKey names one gamepad only, so the refusal comes from the settings' right port, and its
  // detail is otherName instead of a control's name.
  const Ports zapper{
      .known = true, .left = Device::gamepad, .right = Device::other, .otherName = "Zapper"};
  const formats::Refusal refused =
      makeLayout("#Power|Reset|#" + pad, {}, "NesHawk", zapper, layout);
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->outcome, bk2::Rejection::controlRejected);
  EXPECT_EQ(refused->detail, "Zapper");
  // The same key with default ports passes, which shows that the refusals above come from the
  // added control or device.
  EXPECT_FALSE(makeLayout("#Power|Reset|#" + pad, {}, "NesHawk", {}, layout).has_value());
}

// The controls of a layout in their order: a command by its name, a button by its FM2 field
// and letter, "-" for one that is dropped.
std::string controlsOf(const Layout& layout) {
  std::string text;
  for (const Control& control : layout.controls) {
    // Bit 1 is Reset; a command with any other bit prints as Power.
    if (control.kind == Control::Kind::command) text += control.bit == 1 ? "Reset " : "Power ";
    if (control.kind == Control::Kind::dropped) text += "- ";
    if (control.kind == Control::Kind::button) {
      text += std::to_string(control.field);
      // The bit is an index into FM2's letters, so it must be below 8: field 0 with bit 3 gives
      // "0U ".
      text += "RLDUTSBA"[control.bit];
      text += ' ';
    }
  }
  return text;
}

// A movie without a LogKey is read by the core's own controller on the ports its settings give:
// the QuickNES cores' console group is Reset then Power, NesHawk's Power then Reset; NesHawk's
// Four Score pads log A, B, Select, Start, Up, Down, Left, Right; quickerNES names a gamepad by
// its port. Without a Core line, the settings' type names the core.
TEST(MakeLayout, WithoutALogKeyTheCoresOwnControls) {
  const Ports left{.known = true, .left = Device::gamepad};
  // quickNes is what picks the core's controls when the Core line is empty.
  const Ports quickNes{.known = true, .quickNes = true, .left = Device::gamepad};
  // With byPort the only gamepad plugged in, on the right, goes to FM2 field 1 and not to the
  // first field.
  const Ports quickerRight{.known = true,
                           .quickNes = true,
                           .left = Device::unplugged,
                           .right = Device::gamepad,
                           .names = PadNames::byPort};
  // Expects pads P1 to P4 in FM2 fields 0, 2, 1 and 3.
  const Ports fourScore{.known = true, .left = Device::fourScore, .right = Device::fourScore};
  // The space at the end matters, as controlsOf puts one after every control.
  const std::string pad0 = "0U 0D 0L 0R 0T 0S 0B 0A ";
  const struct {
    std::string name, core;
    Ports ports;
    std::string controls;
  } cases[] = {
      {"NesHawk", "NesHawk", left, "Power Reset " + pad0},
      {"QuickNes", "QuickNes", quickNes, "Reset Power " + pad0},
      {"no Core line, QuickNES settings", "", quickNes, "Reset Power " + pad0},
      {"no Core line, NesHawk settings", "", left, "Power Reset " + pad0},
      {"quickerNES, port 2 only", "quickerNES", quickerRight,
       "Reset Power 1U 1D 1L 1R 1T 1S 1B 1A "},
      {"NesHawk, Four Score", "NesHawk", fourScore,
       "Power Reset 0A 0B 0S 0T 0U 0D 0L 0R 2A 2B 2S 2T 2U 2D 2L 2R "
       "1A 1B 1S 1T 1U 1D 1L 1R 3A 3B 3S 3T 3U 3D 3L 3R "},
      {"nothing plugged", "NesHawk", Ports{.known = true}, "Power Reset "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Layout layout;
    // The empty first argument is the missing LogKey. A refusal ends the test here, before a
    // layout that was not accepted is compared.
    ASSERT_FALSE(makeLayout("", {}, c.core, c.ports, layout).has_value());
    EXPECT_EQ(controlsOf(layout), c.controls);
  }
}

}  // namespace
}  // namespace reelwright::bk2
