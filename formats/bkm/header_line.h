// The BKM header key table: how every line that is not a frame line is translated.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "fm2/fm2_writer.h"
#include "formats/outcome.h"

namespace reelwright::bkm {

// What the key table refuses a BKM movie for; the output keeps the lines before.
enum class Rejection {
  versionRejected,   // a BKM of a version this tool does not know
  platformRejected,  // a movie recorded for another system than the NES
  count,
};

inline constexpr formats::MessageRow<Rejection> kRejectionMessages[] = {
    {Rejection::versionRejected, {"Error: .BKM movie version must always be v0.0.1"}},
    {Rejection::platformRejected,
     {"Error: Only NES movies can be converted; this movie is for another system."}},
};
constexpr const auto& outcomeRows(Rejection) { return kRejectionMessages; }

// The longest key of the table: a line's first bytes decide its row.
inline constexpr std::size_t kLongestKey = 23;

// How a line longer than the room before a block is translated, by its first bytes.
enum class LongLine {
  copied,    // written as it is read
  subtitle,  // converted as it is read
  frame,     // a frame line: converted from its first piece, the rest skipped
  skipped,   // a dropped row, or the rest of a frame line: nothing more is written
  gathered,  // a value that is trimmed and compared or decoded whole: the line is gathered first
};

// What the translation keeps between header lines.
struct HeaderState {
  int gamepadCount;                       // gamepads on a frame line: a FourScore row sets it
  std::optional<formats::Outcome> ended;  // set by a row that rejects the movie
  const formats::WarningHandler& warn;    // told of a checksum that can't be decoded
  bool checksumGiven = false;  // the ROM's checksum was written: an MD5 row writes nothing
  bool lineIsLong = false;     // the line being translated is longer than the room before a block
};

// Translates one line that is not a frame line by the key table. Returns false to stop: at a
// rejected movie, with `state.ended` set, or once the output can't be written.
bool translateHeaderLine(std::string_view line, fm2::Fm2Writer& output, HeaderState& state);

// A header line that names the movie's ROM by a hash: its MD5 row (FCEUX's checksum, which the
// FM2 carries) or its SHA1 row (BizHawk's hash of the ROM file), as the key table reads them.
struct RomHashLine {
  enum class Kind { md5, sha1 } kind = Kind::md5;
  std::string_view value;
};

// What `line` names the ROM by, when the key table takes it for the MD5 or the SHA1 row.
std::optional<RomHashLine> romHashOf(std::string_view line);

// How the long line that begins with `start` (no frame line) is translated.
LongLine longLineFor(std::string_view start);

}  // namespace reelwright::bkm
