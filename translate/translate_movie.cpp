#include "translate/translate_movie.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <new>
#include <string>
#include <string_view>

#include "text/checksum.h"
#include "text/text_helpers.h"
#include "translate/block_io.h"
#include "translate/frame_line.h"
#include "translate/output.h"
#include "translate/read_lines.h"
#include "translate/subtitle_line.h"

namespace reelwright::translate {
namespace {

using text::startsWithNoCase;
using text::valueAfterKey;

enum class Action {
  subtitle,   // convertSubtitleLine
  rename,     // the FM2 key followed by the value
  checksum,   // the FM2 key followed by the MD5 value in Base64
  flag,       // the FM2 key followed by 1 for a value of exactly "True", else 0
  fourScore,  // a flag that also switches frame lines to four gamepads
  reject,     // rejects the movie, whatever the value
  require,    // nothing is written for the accepted value; any other rejects the movie
  drop,       // nothing is written
};

constexpr std::string_view kSavestateRejected =
    "Movies that begin with a savestate are not supported.";
constexpr std::string_view kVersionRejected = "Error: .BKM movie version must always be v0.0.1\n";
// Frame lines of SNES, PC Engine and other systems have other layouts; translating them would
// give a movie that plays garbage.
constexpr std::string_view kPlatformRejected =
    "Error: Only NES movies can be converted; this movie is for another system.\n";

struct KeyRow {
  std::string_view key;
  Action action;
  std::string_view fm2Key = {};     // what a written line begins with
  std::string_view accepted = {};   // the one value a "require" row accepts
  std::string_view rejection = {};  // the message of a "reject" or "require" row
};

// Matched in this order against the start of the line, ignoring letter case; the first
// row that matches decides. Order matters: "emuOrigin FCEUX version" must come before
// "emuOrigin", and "sub" takes every line that begins with those letters.
constexpr KeyRow kKeyTable[] = {
    {"sub", Action::subtitle},
    {"emuOrigin FCEUX version", Action::rename, "emuVersion "},
    {"GameName", Action::rename, "romFilename "},
    {"MD5", Action::checksum, "romChecksum base64:"},
    {"Author", Action::rename, "comment author "},
    {"rerecordCount", Action::rename, "rerecordCount "},
    {"GUID", Action::rename, "guid "},
    {"StartsFromSavestate", Action::reject, {}, {}, kSavestateRejected},
    {"PAL", Action::flag, "palFlag "},
    {"FourScore", Action::fourScore, "fourscore "},
    {"MovieVersion", Action::require, {}, "BizHawk v0.0.1", kVersionRejected},
    {"emuVersion", Action::drop},
    {"Platform", Action::require, {}, "NES", kPlatformRejected},
    {"SHA1", Action::drop},
    {"emuOrigin", Action::drop},
    {"MovieOrigin", Action::drop},
    {"SyncHack", Action::drop},
    {"port0", Action::drop},
    {"port1", Action::drop},
};

constexpr std::string_view kSuccess = "Output file written successfully.\n";
constexpr std::string_view kReadFailed =
    "Error: Can't read the input file. The output file is incomplete.\n";
constexpr std::string_view kWriteFailed =
    "Error: Can't write the output file. The output file is incomplete.\n";
constexpr std::string_view kOutOfMemory =
    "Error: The movie has a line too long to convert. The output file is incomplete.\n";

// A file stream is open when its file is; any other stream when it has a buffer and has not
// failed.
bool isOpen(const std::ios& stream) {
  if (const auto* file = dynamic_cast<const std::filebuf*>(stream.rdbuf())) return file->is_open();
  return stream.rdbuf() != nullptr && !stream.fail();
}

const KeyRow* matchingRow(std::string_view line) {
  for (const KeyRow& row : kKeyTable) {
    if (startsWithNoCase(row.key, line)) return &row;
  }
  return nullptr;
}

// Flushes the output and, when it is a file, closes it, so an error the file system only
// reports then (a full disk, a network share) is seen before the outcome is printed.
bool finishOutput(std::ostream& output) {
  output.flush();
  if (auto* file = dynamic_cast<std::filebuf*>(output.rdbuf()); file && file->is_open()) {
    if (file->close() == nullptr) output.setstate(std::ios::badbit);
  }
  return !output.fail();
}

// Translates one line that is not a frame line by the key table. Returns false to stop: at a
// rejected movie, with `rejection` set to its message, or once the output can't be written.
bool translateHeaderLine(std::string_view line, OutputBlock& output, int& gamepadCount,
                         std::string_view& rejection) {
  const KeyRow* row = matchingRow(line);
  if (row == nullptr) {
    writeLine(output, line);
    return outputGood(output);
  }
  switch (row->action) {
    case Action::subtitle:
      convertSubtitleLine(line, output);
      writeText(output, kLineEnd);
      break;
    case Action::rename:
      writeText(output, row->fm2Key);
      writeLine(output, valueAfterKey(row->key, line));
      break;
    case Action::checksum: {
      const std::string bytes = text::hexToBytes(valueAfterKey(row->key, line));
      writeText(output, row->fm2Key);
      writeLine(output, text::base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                                           bytes.size()));
      break;
    }
    case Action::flag:
    case Action::fourScore: {
      const bool on = valueAfterKey(row->key, line) == "True";
      if (row->action == Action::fourScore) {
        gamepadCount = on ? kFourScoreGamepads : kStandardGamepads;
      }
      writeText(output, row->fm2Key);
      writeLine(output, on ? "1" : "0");
      break;
    }
    case Action::require:
      if (valueAfterKey(row->key, line) == row->accepted) break;
      [[fallthrough]];
    case Action::reject:
      rejection = row->rejection;
      return false;
    case Action::drop:
      break;
  }
  return outputGood(output);
}

bool isFrameLine(std::string_view line) { return line.size() > 1 && line[0] == '|'; }

// How a line longer than the room before a block is translated.
enum class LongLine {
  copied,    // written as it is read
  subtitle,  // converted as it is read
  skipped,   // a dropped row, or a frame line converted from its start: nothing more is written
  gathered,  // a value that is trimmed and compared or decoded whole: the line is gathered first
};

LongLine longLineFor(std::string_view start) {
  if (isFrameLine(start)) return LongLine::skipped;
  const KeyRow* row = matchingRow(start);
  if (row == nullptr) return LongLine::copied;
  if (row->action == Action::subtitle) return LongLine::subtitle;
  if (row->action == Action::drop) return LongLine::skipped;
  return LongLine::gathered;
}

// Translates the next piece of a long line taken in pieces.
void translatePiece(std::string_view bytes, bool ends, LongLine how, SubtitleProgress& subtitle,
                    OutputBlock& output) {
  if (how == LongLine::copied) writeText(output, bytes);
  if (how == LongLine::subtitle) convertSubtitlePiece(bytes, subtitle, output);
  if (ends && how != LongLine::skipped) {
    subtitle = SubtitleProgress();
    writeText(output, kLineEnd);
  }
}

// Translates the movie from its first line to its end or to the line that stops it. A copied
// line, a subtitle, a dropped row and a frame line are translated as they are read however long
// they are, so none of them is held in memory.
ReadEnd translateLines(BlockReader& input, OutputBlock& output, std::string_view& rejection) {
  int gamepadCount = kStandardGamepads;
  LongLine longLine = LongLine::skipped;
  SubtitleProgress subtitle;
  const auto translateLine = [&](std::string_view line) {
    // Frame lines are nearly every line of a movie; only they are handled inline here.
    if (isFrameLine(line)) {
      char* const converted = outputRoom(output, kFrameLineRoom);
      const std::size_t size = convertFrameLine(line, converted, gamepadCount);
      std::memcpy(converted + size, kLineEnd.data(), kLineEnd.size());
      commitOutput(output, size + kLineEnd.size());
      return outputGood(output);
    }
    if (line.empty()) return true;
    return translateHeaderLine(line, output, gamepadCount, rejection);
  };
  const auto takesInPieces = [&](std::string_view start) {
    longLine = longLineFor(start);
    // A frame line is converted from its start; a failed write is seen at the next piece.
    if (isFrameLine(start)) translateLine(start);
    return longLine != LongLine::gathered;
  };
  const auto translateNextPiece = [&](std::string_view bytes, bool ends) {
    translatePiece(bytes, ends, longLine, subtitle, output);
    return outputGood(output);
  };
  return readLines(input, translateLine, takesInPieces, translateNextPiece);
}

}  // namespace

bool translateMovie(std::istream& input, std::ostream& output, const BlockShape& shape) {
  if (!isOpen(input)) {
    std::cout << "Error: Can't open input file.\n";
    return false;
  }
  if (!isOpen(output)) {
    std::cout << "Error: Can't open output file.\n";
    return false;
  }

  // Only a line of hundreds of megabytes needs memory beyond the blocks taken at the start:
  // the copies its header row or subtitle makes of it. Running out of memory there ends the
  // translation like a read that can't go on, with the output kept as far as it got.
  std::string_view rejection;
  ReadEnd end = ReadEnd::outOfMemory;
  {
    BlockReader reader(input, shape);
    BlockWriter writer(output, shape, reader.threaded());
    if (reader.ready() && writer.ready()) {
      OutputBlock block{writer};
      try {
        writeLine(block, kFm2FirstLine);
        writeLine(block, "port0 1");
        writeLine(block, "port1 1");
        end = translateLines(reader, block, rejection);
      } catch (const std::bad_alloc&) {
        end = ReadEnd::outOfMemory;
      }
      flushOutput(block);
    }
  }  // the reader stops, and the writer writes what it was handed, before the output is closed

  const bool written = finishOutput(output);
  std::string_view outcome = kSuccess;
  if (!written) {
    outcome = kWriteFailed;
  } else if (end == ReadEnd::outOfMemory) {
    outcome = kOutOfMemory;
  } else if (end == ReadEnd::readError) {
    outcome = kReadFailed;
  } else if (!rejection.empty()) {
    outcome = rejection;
  }
  std::cout << outcome;
  return outcome == kSuccess;
}

}  // namespace reelwright::translate
