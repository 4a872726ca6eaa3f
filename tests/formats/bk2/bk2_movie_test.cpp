/*
 * Builds small BizHawk movie archives in memory and checks what readMovie makes of them: the
 * refusal it returns, the Movie it fills and the warnings it passes to its callback. A case is a
 * list of entry names and contents, which readArchive stores as a zip, opens and reads; readHeader
 * is the short way for cases where the header text alone changes. Archives that have an input log
 * share the same one, so a difference in result comes from the other entries.
 */
#include "formats/bk2/bk2_movie.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/input_file.h"
#include "support/zip_builder.h"

namespace reelwright::bk2 {
namespace {

using formats::Outcome;
using formats::Warning;

// Two console controls and one gamepad's eight buttons, then a single frame with nothing pressed.
// Each "#" in the key begins a group that matches one field of the frame line: two dots, then
// eight.
const std::string kLog =
    "[Input]\r\nLogKey:#Power|Reset|#P1 Up|P1 Down|P1 Left|P1 Right|P1 Start|P1 Select|P1 B|P1 "
    "A|\r\n|..|........|\r\n[/Input]\r\n";

struct Read {
  formats::Result result;  // the refusal, or Outcome::written for none
  Movie movie;
  std::vector<Warning> warnings;
};

Read readArchive(const std::vector<std::pair<std::string, std::string>>& entries) {
  const std::string zip = testing::storedZip(entries);
  io::MemoryFile file(zip);
  zip::ZipArchive archive(file);
  Read read;
  // readMovie returns an empty optional when it accepts the movie. A default Result takes its
  // place, so tests can compare the outcome without first asking whether there was a refusal.
  read.result = readMovie(
                    archive, [&](Warning warning) { read.warnings.push_back(warning); }, read.movie)
                    .value_or(formats::Result{});
  return read;
}

Read readHeader(const std::string& header) {
  return readArchive({{"Header.txt", header}, {"Input Log.txt", kLog}});
}

TEST(ReadMovie, RefusesWhatFm2CantCarry) {
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;
    Outcome outcome;
    // What the refusal names: the Platform value, or "an unnamed system" when the header has no
    // such line. It is empty for the other outcomes here.
    std::string detail;
  } cases[] = {
      {"another system",
       {{"Header.txt", "Platform SNES\r\n"}, {"Input Log.txt", kLog}},
       Outcome::otherPlatform,
       "SNES"},
      {"no platform",
       {{"Header.txt", "GameName X\r\n"}, {"Input Log.txt", kLog}},
       Outcome::otherPlatform,
       "an unnamed system"},
      {"a savestate",
       {{"Header.txt", "Platform NES\r\nStartsFromSavestate True\r\n"}, {"Input Log.txt", kLog}},
       Outcome::savestateRejected,
       ""},
      {"a core state entry",
       {{"Header.txt", "Platform NES\r\n"}, {"Input Log.txt", kLog}, {"Core.bin", "state"}},
       Outcome::savestateRejected,
       ""},
      {"SaveRAM",
       {{"Header.txt", "Platform NES\r\n"}, {"Input Log.txt", kLog}, {"MovieSaveRam.bin", "s"}},
       Outcome::saveRamRejected,
       ""},
      {"no input log", {{"Header.txt", "Platform NES\r\n"}}, Outcome::notAMovieArchive, ""},
      {"no header", {{"Input Log.txt", kLog}}, Outcome::notAMovieArchive, ""},
      {"a Dendy",
       {{"Header.txt", "Platform NES\r\n"},
        {"Input Log.txt", kLog},
        {"SyncSettings.json", R"({"o":{"$type":"A.NES+NESSyncSettings, B","RegionOverride":3}})"}},
       Outcome::dendyRejected,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Read read = readArchive(c.entries);
    EXPECT_EQ(read.result.outcome, c.outcome);
    EXPECT_EQ(read.result.detail, c.detail);
  }
}

// KEY VALUE per line split at the first space; the first of a key counts, an empty value is
// absent, a byte-order mark is dropped, and every line end is one.
TEST(ReadMovie, HeaderValues) {
  // The header mixes a CR alone after NES, an LF after the first GameName and CR LF after the
  // rest. That name is split at the first of its two spaces, so the second space and the one
  // before the LF must be trimmed to give "Déjà Vu".
  const Read read = readHeader(
      "\xEF\xBB\xBFPlatform NES\rGameName  Déjà Vu \nGameName Second\r\nAuthor \r\n"
      "rerecordCount 38416748\r\nPAL 1\r\nMD5 d41d8cd98f00b204e9800998ecf8427e\r\n");
  ASSERT_EQ(read.result.outcome, Outcome::written);
  EXPECT_EQ(read.movie.romFilename, "Déjà Vu");
  EXPECT_FALSE(read.movie.author.has_value());
  EXPECT_EQ(read.movie.rerecordCount, "38416748");
  EXPECT_TRUE(read.movie.pal);
  ASSERT_TRUE(read.movie.checksum.has_value());
  // 32 hex digits make 16 bytes.
  EXPECT_EQ(read.movie.checksum->size(), 16u);
  EXPECT_TRUE(read.warnings.empty());

  // PAL is on for "True" as well as for "1". Three hex digits can't be paired into whole bytes,
  // which must bring exactly one warning.
  const Read defaults = readHeader("Platform NES\r\nPAL True\r\nMD5 abc\r\n");
  // The count is kept as text, and a header without one gives "0".
  EXPECT_EQ(defaults.movie.rerecordCount, "0");
  EXPECT_TRUE(defaults.movie.pal);
  EXPECT_EQ(defaults.warnings, std::vector<Warning>{Warning::checksumOddLength});
  EXPECT_FALSE(readHeader("Platform NES\r\nPAL 0\r\n").movie.pal);
}

TEST(ReadMovie, CommentsAndSubtitles) {
  // Of the five lines in Comments.txt only "NewPPU 0" stays a comment: the emuOrigin line supplies
  // the version, and the MovieOrigin line, the empty one and the one of two spaces are left out.
  const Read read = readArchive(
      {{"Header.txt", "Platform NES\r\n"},
       {"Input Log.txt", kLog},
       {"Comments.txt",
        "MovieOrigin .fm2 version 3\r\nemuOrigin FCEUX version 2.2.3\r\n\r\n  \r\nNewPPU 0\r"},
       {"Subtitles.txt", "subtitle 1 10 20 120 FFFFFFFF Power on\n\nsubtitle 4 0 0 60 0 x\r"}});
  ASSERT_EQ(read.result.outcome, Outcome::written);
  EXPECT_EQ(read.movie.emuVersion, "2.2.3");
  EXPECT_EQ(read.movie.comments, std::vector<std::string>{"NewPPU 0"});
  // Subtitle lines are kept whole, position, duration and colour included; the empty line between
  // them is dropped, and the last CR counts as a line end.
  EXPECT_EQ(read.movie.subtitles,
            (std::vector<std::string>{"subtitle 1 10 20 120 FFFFFFFF Power on",
                                      "subtitle 4 0 0 60 0 x"}));
}

// The GUID is made from the entries' names, sizes and CRC-32s: the same movie repacked in
// another order gives the same one, another movie another.
TEST(ReadMovie, GuidOfTheContents) {
  const std::pair<std::string, std::string> header{"Header.txt", "Platform NES\r\n"};
  const std::pair<std::string, std::string> log{"Input Log.txt", kLog};
  const std::string guid = readArchive({header, log}).movie.guid;
  // 32 hex digits and four hyphens, the usual text form of a GUID.
  EXPECT_EQ(guid.size(), 36u);
  EXPECT_EQ(readArchive({log, header}).movie.guid, guid);
  // The entry names stay the same here; the added Author line changes the header's size and
  // CRC-32, which must be enough to change the GUID.
  EXPECT_NE(readArchive({{"Header.txt", "Platform NES\r\nAuthor A\r\n"}, log}).movie.guid, guid);
}

}  // namespace
}  // namespace reelwright::bk2
