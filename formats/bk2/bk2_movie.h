// What a BK2 movie says before its frames: the FM2 header it gives, and how its frame lines are
// read. All of it is read, and every refusal made, before the output is opened.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/bk2/controls.h"
#include "formats/bk2/rejection.h"
#include "formats/outcome.h"
#include "zip/zip_archive.h"

namespace reelwright::bk2 {

// What a line of the input log that sets the LogKey begins with.
inline constexpr std::string_view kLogKeyPrefix = "LogKey:";
// The longest LogKey read, without its prefix: a real one names a few dozen controls in a few
// hundred bytes. A longer one is taken for a damaged log.
inline constexpr std::size_t kLongestLogKey = 4096;

// A text entry whose lines become the FM2's header lines (Comments.txt, Subtitles.txt):
// decoded and held whole when small, read again from the archive when not.
struct TextEntry {
  std::optional<zip::ZipEntry> entry;  // none when the movie has no such entry
  std::optional<std::string> held;     // its text in UTF-8, when held
};

struct Movie {
  std::optional<std::string> emuVersion;  // from an "emuOrigin FCEUX version N" comment
  std::string rerecordCount = "0";
  bool pal = false;
  std::optional<std::string> romFilename;
  std::optional<std::string> checksum;  // the MD5 bytes, when the header has an MD5
  std::vector<std::string> romHashes;   // the SHA1 and MD5 the header names the ROM by, as hex
  std::string guid;
  std::optional<std::string> author;
  TextEntry comments;   // Comments.txt: each line that is not blank or an origin a comment
  TextEntry subtitles;  // Subtitles.txt: each line BizHawk keeps a subtitle
  Layout layout;
  std::string logKey;  // the LogKey in force at the first frame, without "LogKey:"
  zip::ZipEntry log;   // Input Log.txt
};

// Whether `archive` holds the two entries every BizHawk movie has: a header and an input log,
// found by their names before the extension as BizHawk finds them.
bool holdsMovieEntries(const zip::ZipArchive& archive);

// Reads everything but the frames of the movie in `archive` into `movie`. A checksum that can't
// be decoded is reported to `warn`. Returns why the movie can't be converted, or nothing.
formats::Refusal readMovie(zip::ZipArchive& archive, const formats::WarningHandler& warn,
                           Movie& movie);

// Hands the lines of `entry` (UTF-8, each ended by CR LF, LF or CR alone) to `take` as their
// bytes come, a line longer than a block's room in several pieces and none held whole, with a
// call of `end` after each line's last bytes; either returns false to stop. Returns why the
// entry could not be read to its end, or nothing. May throw std::bad_alloc.
formats::Refusal forEachLine(zip::ZipArchive& archive, const TextEntry& entry,
                             const std::function<bool(std::string_view)>& take,
                             const std::function<bool()>& end);

// The outcome of a zip::ZipError found while reading an archive or an entry.
formats::Outcome outcomeOf(zip::ZipError error);

}  // namespace reelwright::bk2
