// Writing an FM2 movie, whatever movie it is converted from: its header lines, comments,
// subtitles and frame lines, built in blocks that are handed to a block writer, so a movie of
// millions of frames costs a few hundred writes.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

#include "io/block_writer.h"

namespace reelwright::fm2 {

// The first line of every FM2 movie: FCEUX refuses a movie that does not begin with it.
inline constexpr std::string_view kFm2FirstLine = "version 3";
// The FM2 line end, whatever the platform.
inline constexpr std::string_view kLineEnd = "\r\n";
// What an FM2 subtitle line begins with, before " FRAME MESSAGE".
inline constexpr std::string_view kSubtitleKeyword = "subtitle";

// Gamepad fields a frame line can carry: one per port, or four with a Four Score.
inline constexpr std::size_t kMostGamepads = 4;

// The header keys a conversion writes, each as FCEUX spells it (case matters to FCEUX).
enum class Key {
  emuVersion,     // the FCEUX version a movie imported from FM2 was made with
  rerecordCount,  // how many times the movie was re-recorded
  palFlag,        // 1 for a PAL console, 0 for NTSC
  romFilename,    // the ROM's name
  guid,           // the movie's identity
  fourscore,      // 1 when the frame lines carry the four gamepads of a Four Score
  port0,          // what port 0 holds: 1 a gamepad, 0 nothing
  port1,          // what port 1 holds: 1 a gamepad, 0 nothing
  port2,          // the expansion port: 0, nothing
  comment,        // a comment line, "comment SUBJECT TEXT"
  commentAuthor,  // the comment that names the movie's author
};

// The text that begins a header line of `key`.
constexpr std::string_view keyName(Key key) {
  constexpr std::string_view kNames[] = {
      "emuVersion", "rerecordCount", "palFlag", "romFilename", "guid",          "fourscore",
      "port0",      "port1",         "port2",   "comment",     "comment author"};
  static_assert(std::size(kNames) == static_cast<std::size_t>(Key::commentAuthor) + 1);
  return kNames[static_cast<std::size_t>(key)];
}

namespace detail {

inline constexpr std::size_t kFirstField = 3;   // after "|", the command and "|"
inline constexpr std::size_t kFieldStride = 9;  // eight buttons and a "|"
inline constexpr std::size_t kFieldRow = 16;    // a table row, copied as one 16-byte piece
inline constexpr char kLetters[] = "RLDUTSBA";  // FM2's letter of each pressed button

// The field and the "|" after it for every set of pressed buttons, padded with "|" to 16 bytes:
// the padding gives the closing "|" after the last field, and the next row overwrites the rest.
constexpr std::array<std::array<char, kFieldRow>, 256> makeFields() {
  std::array<std::array<char, kFieldRow>, 256> fields{};
  for (std::size_t pressed = 0; pressed < 256; ++pressed) {
    for (std::size_t k = 0; k < 8; ++k) fields[pressed][k] = (pressed >> k) & 1 ? kLetters[k] : '.';
    for (std::size_t k = 8; k < kFieldRow; ++k) fields[pressed][k] = '|';
  }
  return fields;
}
alignas(kFieldRow) inline constexpr std::array<std::array<char, kFieldRow>, 256> kFields =
    makeFields();

// "|", the command digit, "|" and one more "|", which closes a line without gamepad fields.
constexpr std::array<std::array<char, 4>, 10> makeCommandFields() {
  std::array<std::array<char, 4>, 10> commands{};
  for (std::size_t c = 0; c < commands.size(); ++c) {
    commands[c] = {'|', static_cast<char>('0' + c), '|', '|'};
  }
  return commands;
}
inline constexpr std::array<std::array<char, 4>, 10> kCommandFields = makeCommandFields();

}  // namespace detail

// What one byte of a frame line holds, for a conversion that builds whole lines at once.
struct LineByte {
  enum class Kind {
    fixed,    // always `text`: a "|" or the line end
    command,  // the command digit, '0' plus FM2's command bits
    button,   // `text` (the button's letter) when `button` of `field` is pressed, else "."
  };
  Kind kind = Kind::fixed;
  char text = 0;
  std::size_t field = 0;
  std::size_t button = 0;  // FM2's order: Right, Left, Down, Up, Start, Select, B, A
};

// Every byte of a frame line whose fields are a gamepad's where `gamepads` is true and empty
// where it is false, its line end included, as beginFrameLine, FrameLine::addGamepad,
// FrameLine::addEmptyField and endFrameLine write it.
std::vector<LineByte> frameLineLayout(const std::vector<bool>& gamepads);

// Room that the longest frame line needs while it is built: four fields, the padding of the
// last table row, and the line end.
inline constexpr std::size_t kFrameLineRoom =
    detail::kFirstField + (kMostGamepads - 1) * detail::kFieldStride + detail::kFieldRow;

// A frame line being built in the writer's block, begun by Fm2Writer::beginFrameLine with its
// command: each gamepad's field is added in turn, and Fm2Writer::endFrameLine closes it. A
// small value, so that the converting loop keeps it in registers.
class FrameLine {
 public:
  // Adds the field of the next gamepad, at most kMostGamepads in all: bit k of `buttons` is
  // FM2's button k, in the order Right, Left, Down, Up, Start, Select, B, A.
  void addGamepad(std::uint8_t buttons) {
    assert(field_ + detail::kFieldRow <= kFrameLineRoom && "more than four gamepads");
    std::memcpy(out_ + field_, detail::kFields[buttons].data(), detail::kFieldRow);
    field_ += detail::kFieldStride;
  }
  // Adds an empty field: a port with nothing plugged in.
  void addEmptyField() {
    assert(field_ + 2 <= kFrameLineRoom && "more than four fields");
    out_[field_] = '|';
    out_[field_ + 1] = '|';
    field_ += 1;
  }

 private:
  friend class Fm2Writer;
  FrameLine(char* out, std::size_t field) : out_(out), field_(field) {}

  char* out_;          // the start of the line
  std::size_t field_;  // where the next field goes
};

// The most bytes room() gives at once.
inline constexpr std::size_t kMostRoom = io::kWriteSpill;

// Builds the FM2 in the blocks of `blocks` and hands each one over whole, the last excepted. After
// a write has failed good() is false, and what is written after that is dropped.
class Fm2Writer {
 public:
  explicit Fm2Writer(io::BlockWriter& blocks) : blocks_(blocks), data_(blocks.firstBlock()) {}
  Fm2Writer(const Fm2Writer&) = delete;
  Fm2Writer& operator=(const Fm2Writer&) = delete;

  // Where `count` bytes (at most kMostRoom) can be built: past the block's end when it is
  // nearly full, the part past the end beginning the next block once they are committed. They
  // become part of the output once committed; room past what is committed may be written, and
  // is overwritten by what comes next.
  char* room([[maybe_unused]] std::size_t count) {
    assert(data_ != nullptr && "written after finish");
    assert(count <= kMostRoom);
    return data_ + used_;
  }
  // Commits `count` bytes built at room().
  void commit(std::size_t count) {
    assert(count <= kMostRoom);
    used_ += count;
    if (used_ >= blocks_.blockBytes()) spill();
  }
  // Writes `text` unchanged, across as many blocks as it fills.
  void write(std::string_view text);
  // Writes `text` and the line end.
  void writeLine(std::string_view text);
  // Writes the header line of `key`: its name, a space, `value` and the line end.
  void writeKeyLine(Key key, std::string_view value);
  // Writes the header line of `key` with the value 1 when `on`, else 0.
  void writeFlagLine(Key key, bool on) { writeKeyLine(key, on ? "1" : "0"); }
  // Writes "romChecksum base64:", the Base64 of `md5` (the bytes; may be empty) and the line end.
  void writeChecksumLine(std::string_view md5);
  // Begins the frame line "|COMMAND|" for `command`, FM2's command bits (1 soft reset, 2 power;
  // at most 9); nothing else may be written until endFrameLine.
  FrameLine beginFrameLine(unsigned command) {
    assert(command < detail::kCommandFields.size());
    char* const out = room(kFrameLineRoom);
    std::memcpy(out, detail::kCommandFields[command].data(), detail::kCommandFields[0].size());
    return FrameLine(out, detail::kFirstField);
  }
  // Closes the frame line with one more "|" and the line end.
  void endFrameLine(const FrameLine& line) {
    std::memcpy(line.out_ + line.field_ + 1, kLineEnd.data(), kLineEnd.size());
    commit(line.field_ + 1 + kLineEnd.size());
  }
  // Hands over what is built; nothing may be written after it.
  void finish();
  // False once a write of the output has failed.
  bool good() const { return !blocks_.failed(); }

 private:
  // Hands over the full block and begins the next with what was built past its end.
  void spill();

  io::BlockWriter& blocks_;
  char* data_;
  std::size_t used_ = 0;
};

}  // namespace reelwright::fm2
