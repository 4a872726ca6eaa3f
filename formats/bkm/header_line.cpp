#include "formats/bkm/header_line.h"

#include <algorithm>
#include <utility>

#include "formats/bizhawk/checksum.h"
#include "formats/bizhawk/rejection.h"
#include "formats/bkm/frame_line.h"
#include "formats/bkm/subtitle_line.h"
#include "text/text_helpers.h"

namespace reelwright::bkm {
namespace {

using formats::End;
using formats::Outcome;
using text::startsWithNoCase;
using text::valueAfterKey;

enum class Action {
  subtitle,   // convertSubtitleLine
  rename,     // the FM2 key followed by the value
  checksum,   // the FM2 checksum line of the MD5 value
  flag,       // the FM2 key followed by 1 for a value of exactly "True", else 0
  fourScore,  // a flag that also switches frame lines to four gamepads
  reject,     // rejects the movie, whatever the value
  require,    // nothing is written for the accepted value; any other rejects the movie
  drop,       // nothing is written
};

// BizHawk's hash of the ROM file: dropped, but read to tell which ROM the movie names.
constexpr std::string_view kSha1Key = "SHA1";

struct KeyRow {
  std::string_view key;
  Action action;
  fm2::Key fm2Key = {};                  // the key of the line a rename or flag row writes
  std::string_view accepted = {};        // the one value a "require" row accepts
  Outcome rejection = End::written;  // the outcome of a "reject" or "require" row
};

// Matched in this order against the start of the line, ignoring letter case; the first
// row that matches decides. Order matters: "emuOrigin FCEUX version" must come before
// "emuOrigin", and "sub" takes every line that begins with those letters. Frame lines of SNES,
// PC Engine and other systems have other layouts: translating them would give a movie that
// plays garbage, so another platform is rejected.
constexpr KeyRow kKeyTable[] = {
    {"sub", Action::subtitle},
    {"emuOrigin FCEUX version", Action::rename, fm2::Key::emuVersion},
    {"GameName", Action::rename, fm2::Key::romFilename},
    {"MD5", Action::checksum},
    {"Author", Action::rename, fm2::Key::commentAuthor},
    {"rerecordCount", Action::rename, fm2::Key::rerecordCount},
    {"GUID", Action::rename, fm2::Key::guid},
    {"StartsFromSavestate", Action::reject, {}, {}, bizhawk::Rejection::savestateRejected},
    {"PAL", Action::flag, fm2::Key::palFlag},
    {"FourScore", Action::fourScore, fm2::Key::fourscore},
    {"MovieVersion", Action::require, {}, "BizHawk v0.0.1", bkm::Rejection::versionRejected},
    {"emuVersion", Action::drop},
    {"Platform", Action::require, {}, "NES", bkm::Rejection::platformRejected},
    {kSha1Key, Action::drop},
    {"emuOrigin", Action::drop},
    {"MovieOrigin", Action::drop},
    {"SyncHack", Action::drop},
    {"port0", Action::drop},
    {"port1", Action::drop},
};

constexpr std::size_t longestKey() {
  std::size_t longest = 0;
  for (const KeyRow& row : kKeyTable) longest = std::max(longest, row.key.size());
  return longest;
}
static_assert(longestKey() == kLongestKey);

const KeyRow* matchingRow(std::string_view line) {
  for (const KeyRow& row : kKeyTable) {
    if (startsWithNoCase(row.key, line)) return &row;
  }
  return nullptr;
}

}  // namespace

bool translateHeaderLine(std::string_view line, fm2::Fm2Writer& output, HeaderState& state) {
  const KeyRow* row = matchingRow(line);
  if (row == nullptr) {
    output.writeLine(line);
    return output.good();
  }
  // Only the rows that use the value trim it: a subtitle may be most of a long line.
  const auto value = [&] { return valueAfterKey(row->key, line); };
  switch (row->action) {
    case Action::subtitle:
      if (convertSubtitleLine(line, output)) output.write(fm2::kLineEnd);
      break;
    case Action::rename:
      output.writeKeyLine(row->fm2Key, value());
      break;
    case Action::checksum: {
      // Decoded even when the ROM's checksum is written, so that a bad one is still told.
      const std::string md5 = bizhawk::decodeChecksum(value(), state.warn);
      if (!state.checksumGiven) output.writeChecksumLine(md5);
      break;
    }
    case Action::flag:
    case Action::fourScore: {
      const bool on = value() == "True";
      if (row->action == Action::fourScore) {
        state.gamepadCount = on ? kFourScoreGamepads : kStandardGamepads;
      }
      output.writeFlagLine(row->fm2Key, on);
      break;
    }
    case Action::require:
      if (value() == row->accepted) break;
      [[fallthrough]];
    case Action::reject:
      state.ended = row->rejection;
      return false;
    case Action::drop:
      break;
  }
  return output.good();
}

std::optional<RomHashLine> romHashOf(std::string_view line) {
  const KeyRow* row = matchingRow(line);
  if (row == nullptr) return std::nullopt;
  if (row->action == Action::checksum) {
    return RomHashLine{RomHashLine::Kind::md5, valueAfterKey(row->key, line)};
  }
  if (row->key == kSha1Key)
    return RomHashLine{RomHashLine::Kind::sha1, valueAfterKey(row->key, line)};
  return std::nullopt;
}

LongLine longLineFor(std::string_view start) {
  const KeyRow* row = matchingRow(start);
  if (row == nullptr) return LongLine::copied;
  if (row->action == Action::subtitle) return LongLine::subtitle;
  if (row->action == Action::drop) return LongLine::skipped;
  return LongLine::gathered;
}

}  // namespace reelwright::bkm
