// Reading a BK2 frame line by its movie's layout: which command bits and gamepad buttons it
// presses. Frame lines are nearly every line of a movie, so this is inline in the reading loop.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "fm2/fm2_writer.h"
#include "formats/bizhawk/field_masks.h"
#include "formats/bk2/controls.h"
#include "text/unicode.h"

namespace reelwright::bk2 {

// What a frame line presses: FM2's command bits, each field's buttons, and whether a gamepad on
// an unplugged port presses any.
struct Pressed {
  unsigned command = 0;
  std::array<std::uint8_t, fm2::kMostGamepads> buttons{};
  bool dropped = false;
};

inline void press(const Control& control, Pressed& pressed) {
  if (control.kind == Control::Kind::command) pressed.command |= control.bit;
  if (control.kind == Control::Kind::button) {
    pressed.buttons[static_cast<std::size_t>(control.field)] |=
        static_cast<std::uint8_t>(1U << control.bit);
  }
  pressed.dropped = pressed.dropped || control.kind == Control::Kind::dropped;
}

// Reads a line of the usual shape at the layout's fixed positions, each gamepad's eight buttons
// at once; false when the line is not of that shape, or holds a byte of a character beyond
// ASCII where the controls are, which moves every control after it.
inline bool readUsualShape(std::string_view line, const Layout& layout, Pressed& pressed) {
  if (line.size() < layout.length) return false;
  for (const std::size_t separator : layout.separators) {
    if (line[separator] != '|') return false;
  }
  for (const auto& [position, control] : layout.singles) {
    const char c = line[position];
    if (c == '|' || (c & 0x80) != 0) return false;
    if (c != '.') press(control, pressed);
  }
  for (const PadGroup& pad : layout.pads) {
    const char* const field = line.data() + pad.position;
    if (bizhawk::masks::barsOrHighBytes(field) != 0) return false;
    const std::uint8_t fm2 = pad.fm2[bizhawk::masks::pressedButtons(field)];
    if (pad.field >= 0) {
      pressed.buttons[static_cast<std::size_t>(pad.field)] |= fm2;
    } else {
      pressed.dropped = pressed.dropped || fm2 != 0;
    }
  }
  return true;
}

// Reads a line by BizHawk's playback rule: the LogKey's controls in order, each the next
// character of the line that is not "|", pressed unless it is "."; false when the line ends
// first. A character is a UTF-16 code unit of the decoded line, as BizHawk's strings hold it:
// one beyond U+FFFF is two, bytes that are no character one U+FFFD.
inline bool readByWalking(std::string_view line, const Layout& layout, Pressed& pressed) {
  std::size_t at = 1;
  bool lowSurrogate = false;  // the second code unit of the last character is next
  for (const Control& control : layout.controls) {
    if (std::exchange(lowSurrogate, false)) {
      press(control, pressed);
      continue;
    }
    while (at < line.size() && line[at] == '|') ++at;
    if (at >= line.size()) return false;
    if ((line[at] & 0x80) == 0) {
      if (line[at++] != '.') press(control, pressed);
      continue;
    }
    const text::CodePoint point = text::codePointAt(line, at);
    at += point.bytes;
    lowSurrogate = text::utf16Units(point.value) == 2;
    press(control, pressed);
  }
  return true;
}

// Reads `line` into `pressed`; false when it is shorter than the LogKey. A line of the usual
// shape reads the same both ways; it is only read faster at the layout's fixed positions.
inline bool readFrameLine(std::string_view line, const Layout& layout, Pressed& pressed) {
  if (readUsualShape(line, layout, pressed)) return true;
  pressed = Pressed();
  return readByWalking(line, layout, pressed);
}

}  // namespace reelwright::bk2
