/*
 * Packs movie entries into a zip held in memory, reads it back through readMovie and checks the
 * outcome, the movie's fields and the warnings. The tests reach the reader through readArchive,
 * either directly or by way of readHeader, which varies the header alone, and expectOutcomes,
 * which runs a table of cases. A case usually starts from a header and an input log that convert,
 * then changes or adds one thing, so the result can be put down to that change.
 */
#include "formats/bk2/bk2_movie.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/bizhawk/checksum.h"
#include "formats/bizhawk/rejection.h"
#include "io/input_file.h"
#include "support/inflate_choice.h"
#include "support/zip_builder.h"

namespace reelwright::bk2 {
namespace {

using formats::End;
using formats::Outcome;
using formats::Warning;

// One frame with nothing pressed. The frame line's groups match the key's: two console buttons,
// then eight for the gamepad. Tests of other entries use this log so that the input itself gives
// no reason for a refusal.
const std::string kLog =
    "[Input]\r\nLogKey:#Power|Reset|#P1 Up|P1 Down|P1 Left|P1 Right|P1 Start|P1 Select|P1 B|P1 "
    "A|\r\n|..|........|\r\n[/Input]\r\n";

struct Read {
  formats::Result result;  // the refusal, or End::written for none
  Movie movie;
  std::vector<Warning> warnings;
};

// The zip's bytes and the archive are gone when this returns, while the tests go on using the
// Read, so nothing in the movie may point into them.
Read readArchive(const std::vector<std::pair<std::string, std::string>>& entries) {
  const std::string zip = testing::storedZip(entries);
  io::MemoryFile file(zip);
  zip::ZipArchive archive(file, testing::inflateChoice());
  Read read;
  // readMovie returns a refusal or an empty optional. The default Result stands in for the empty
  // one, so the tests rely on its outcome being End::written.
  read.result = readMovie(
                    archive, [&](Warning warning) { read.warnings.push_back(warning); }, read.movie)
                    .value_or(formats::Result{});
  return read;
}

Read readHeader(const std::string& header) {
  return readArchive({{"Header.txt", header}, {"Input Log.txt", kLog}});
}

// Movies of `entries` and the outcome and detail each is read with.
struct ReadCase {
  std::string name;
  std::vector<std::pair<std::string, std::string>> entries;
  // Holds values of several enums: End, and the Rejection of both bk2 and bizhawk.
  Outcome outcome;
  // What the refusal names, such as "SNES" for another system; empty where it names nothing.
  std::string detail;
};

// The checks are EXPECT, not ASSERT, so one failing case doesn't hide those after it, and the
// trace tells which it was.
void expectOutcomes(const std::vector<ReadCase>& cases) {
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Read read = readArchive(c.entries);
    EXPECT_EQ(read.result.outcome, c.outcome);
    EXPECT_EQ(read.result.detail, c.detail);
  }
}

TEST(ReadMovie, RefusesWhatFm2CantCarry) {
  expectOutcomes({
      {"another system",
       {{"Header.txt", "Platform SNES\r\n"}, {"Input Log.txt", kLog}},
       bk2::Rejection::otherPlatform,
       "SNES"},
      {"no platform",
       {{"Header.txt", "GameName X\r\n"}, {"Input Log.txt", kLog}},
       bk2::Rejection::otherPlatform,
       "an unnamed system"},
      {"a savestate",
       {{"Header.txt", "Platform NES\r\nStartsFromSavestate True\r\n"}, {"Input Log.txt", kLog}},
       bizhawk::Rejection::savestateRejected,
       ""},
      {"a core state entry",
       {{"Header.txt", "Platform NES\r\n"}, {"Input Log.txt", kLog}, {"Core.bin", "state"}},
       bizhawk::Rejection::savestateRejected,
       ""},
      {"SaveRAM",
       {{"Header.txt", "Platform NES\r\n"}, {"Input Log.txt", kLog}, {"MovieSaveRam.bin", "s"}},
       bk2::Rejection::saveRamRejected,
       ""},
      {"no input log", {{"Header.txt", "Platform NES\r\n"}}, bk2::Rejection::notAMovieArchive, ""},
      {"no header", {{"Input Log.txt", kLog}}, bk2::Rejection::notAMovieArchive, ""},
      {"a Dendy",
       {{"Header.txt", "Platform NES\r\n"},
        {"Input Log.txt", kLog},
        {"SyncSettings.json", R"({"o":{"$type":"A.NES+NESSyncSettings, B","RegionOverride":3}})"}},
       bk2::Rejection::dendyRejected,
       ""},
  });
}

// KEY VALUE per line split at the first space; the first of a key counts, an empty value is
// absent, a byte-order mark is dropped, and every line end is one.
TEST(ReadMovie, HeaderValues) {
  // The two spaces after GameName show that the value is trimmed after the split at the first one.
  // The lines end in a lone CR, a lone LF and CR LF in turn. Were the byte-order mark kept, the
  // first key wouldn't be Platform and the movie would be refused.
  const Read read = readHeader(
      "\xEF\xBB\xBFPlatform NES\rGameName  Déjà Vu \nGameName Second\r\nAuthor \r\n"
      "rerecordCount 38416748\r\nPAL 1\r\nMD5 d41d8cd98f00b204e9800998ecf8427e\r\n");
  ASSERT_EQ(read.result.outcome, End::written);
  EXPECT_EQ(read.movie.romFilename, "Déjà Vu");
  EXPECT_FALSE(read.movie.author.has_value());
  EXPECT_EQ(read.movie.rerecordCount, "38416748");
  // The count as FCEUX reads an int: ASCII digits with a "+" at most, clamped; else 0.
  for (const auto& [written, count] :
       std::vector<std::pair<std::string, std::string>>{{"+007", "7"},
                                                        {"2147483647", "2147483647"},
                                                        {"2147483648", "2147483647"},
                                                        {"99999999999999999999999", "2147483647"},
                                                        {"-5", "0"},
                                                        {"12abc", "0"},
                                                        {"+", "0"}}) {
    SCOPED_TRACE(written);
    EXPECT_EQ(readHeader("Platform NES\r\nrerecordCount " + written + "\r\n").movie.rerecordCount,
              count);
  }
  EXPECT_TRUE(read.movie.pal);
  // Must stop the test here: the next line dereferences the optional.
  ASSERT_TRUE(read.movie.checksum.has_value());
  // 32 hex digits are kept as 16 raw bytes.
  EXPECT_EQ(read.movie.checksum->size(), 16u);
  EXPECT_TRUE(read.warnings.empty());

  // Without a rerecordCount line the count is "0", and PAL takes "True" as well as "1". Three hex
  // digits can't make whole bytes, which gives a warning.
  const Read defaults = readHeader("Platform NES\r\nPAL True\r\nMD5 abc\r\n");
  EXPECT_EQ(defaults.movie.rerecordCount, "0");
  EXPECT_TRUE(defaults.movie.pal);
  EXPECT_EQ(defaults.warnings, std::vector<Warning>{bizhawk::ChecksumWarning::oddLength});
  EXPECT_FALSE(readHeader("Platform NES\r\nPAL 0\r\n").movie.pal);
}

// BizHawk finds an entry by its exact name before its extension: any extension, or none, but
// letter case counts; two entries of one such name make a movie it can't load.
TEST(ReadMovie, EntriesByTheirNameBeforeTheExtension) {
  const std::pair<std::string, std::string> header{"Header.txt", "Platform NES\r\n"};
  const std::pair<std::string, std::string> log{"Input Log.txt", kLog};
  // Only the last extension is taken off: "Input Log.txt.bak" becomes "Input Log.txt", which isn't
  // "Input Log". A folder stays part of the name, so the branch's log doesn't count as a second
  // one.
  expectOutcomes({
      {"another extension",
       {{"Header.TXT", "Platform NES\r\n"}, {"Input Log", kLog}},
       End::written,
       ""},
      {"another letter case",
       {header, {"input log.txt", kLog}},
       bk2::Rejection::notAMovieArchive,
       ""},
      {"a second extension",
       {header, {"Input Log.txt.bak", kLog}},
       bk2::Rejection::notAMovieArchive,
       ""},
      {"two input logs",
       {header, log, {"Input Log.txt", kLog}},
       bk2::Rejection::entryNamedTwice,
       "Input Log"},
      {"a header and its backup",
       {header, log, {"Header.bak", "Platform SNES\r\n"}},
       bk2::Rejection::entryNamedTwice,
       "Header"},
      {"two of an entry never read",
       {header, log, {"Markers.txt", ""}, {"Markers.old", ""}},
       bk2::Rejection::entryNamedTwice,
       "Markers"},
      {"a savestate of another extension",
       {header, log, {"Core.dat", "state"}},
       bizhawk::Rejection::savestateRejected,
       ""},
      {"a branch's entries in a folder",
       {header, log, {"Branches\\Input Log.txt", kLog}},
       End::written,
       ""},
  });
}

// Only a whole number is taken as the version, so "2.6.4" gives none. Of several origin lines the
// last counts, unlike the header, where the first of a key does.
TEST(ReadMovie, EmuVersionFromTheComments) {
  const auto versionOf = [](const std::string& comments) {
    const Read read = readArchive(
        {{"Header.txt", "Platform NES\r\n"}, {"Input Log.txt", kLog}, {"Comments.txt", comments}});
    EXPECT_EQ(read.result.outcome, End::written);
    return read.movie.emuVersion;
  };
  EXPECT_EQ(versionOf("MovieOrigin .fm2 version 3\r\nemuOrigin FCEUX version 22020\r\n"), "22020");
  EXPECT_EQ(versionOf("emuOrigin FCEUX version 2.6.4\r\n"), std::nullopt);
  EXPECT_EQ(versionOf("emuOrigin FCEUX version 1\nemuOrigin FCEUX version 2\n"), "2");
}

// The GUID is made from the entries' names, sizes and CRC-32s: the same movie repacked in
// another order gives the same one, another movie another.
TEST(ReadMovie, GuidOfTheContents) {
  const std::pair<std::string, std::string> header{"Header.txt", "Platform NES\r\n"};
  const std::pair<std::string, std::string> log{"Input Log.txt", kLog};
  const std::string guid = readArchive({header, log}).movie.guid;
  // The usual text form of a GUID: 32 hex digits and 4 hyphens.
  EXPECT_EQ(guid.size(), 36u);
  EXPECT_EQ(readArchive({log, header}).movie.guid, guid);
  // The added Author line changes the header's size and CRC-32, while the entry names stay the
  // same.
  EXPECT_NE(readArchive({{"Header.txt", "Platform NES\r\nAuthor A\r\n"}, log}).movie.guid, guid);
}

}  // namespace
}  // namespace reelwright::bk2
