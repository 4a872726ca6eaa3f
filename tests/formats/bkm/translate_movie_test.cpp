#include "formats/bkm/translate_movie.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "formats/bizhawk/checksum.h"
#include "formats/bizhawk/rejection.h"
#include "formats/bkm/header_line.h"
#include "io/block_shape.h"
#include "io/byte_stream.h"
#include "support/allocation_limit.h"
#include "support/movie_streams.h"
#include "support/translation.h"

namespace reelwright::bkm {
namespace {

using formats::End;
using formats::Outcome;
using formats::Warning;
using testing::kForms;
using testing::Translation;
using Warnings = std::vector<Warning>;

constexpr const char* kHeader = "version 3\r\nport0 1\r\nport1 1\r\n";

Translation translateIn(const std::string& movie, const io::BlockShape& form) {
  return testing::translateBkm(movie, form);
}

// The movie translated in each form; the forms must agree on every byte, the outcome and the
// warnings.
Translation translate(const std::string& movie) {
  const Translation plain = translateIn(movie, kForms[0]);
  for (std::size_t form = 1; form < std::size(kForms); ++form) {
    const Translation threaded = translateIn(movie, kForms[form]);
    EXPECT_TRUE(threaded.output == plain.output) << "form " << form << " differs in its output";
    EXPECT_EQ(threaded.outcome, plain.outcome) << "form " << form;
    EXPECT_EQ(threaded.warnings, plain.warnings) << "form " << form;
  }
  return plain;
}

// One BKM line each, and what follows the FM2 header for it.
TEST(TranslateMovie, KeyTable) {
  struct Case {
    std::string line, expected;
  } cases[] = {
      {"subtitle 120 10 20 300 FFFFFFFF Hello world", "subtitle 120 Hello world\r\n"},
      {"Subscriber x", ""},
      {"emuOrigin FCEUX version 2.1.5", "emuVersion 2.1.5\r\n"},
      {"emuOrigin FCEU 9813", ""},
      {"GameName   Some Game  ", "romFilename Some Game\r\n"},
      {"gamename Mixed Case", "romFilename Mixed Case\r\n"},
      {"MD5 d41d8cd98f00b204e9800998ecf8427e", "romChecksum base64:1B2M2Y8AsgTpgAmY7PhCfg==\r\n"},
      {"Author Someone", "comment author Someone\r\n"},
      {"author Someone", "comment author Someone\r\n"},
      {"Author ", "comment author \r\n"},
      {"rerecordCount 1234", "rerecordCount 1234\r\n"},
      {"rerecordCount", "rerecordCount \r\n"},
      {"GUID 0b9b3a0e-8c5a-4e7b-9d1f-2a3c4d5e6f70",
       "guid 0b9b3a0e-8c5a-4e7b-9d1f-2a3c4d5e6f70\r\n"},
      {"GUIDabc", "guid abc\r\n"},
      {"PAL True", "palFlag 1\r\n"},
      {"PAL False", "palFlag 0\r\n"},
      {"PAL true", "palFlag 0\r\n"},
      {"palFlag 1", "palFlag 0\r\n"},
      {"FourScore True", "fourscore 1\r\n"},
      {"FourScore False", "fourscore 0\r\n"},
      {"MovieVersion BizHawk v0.0.1", ""},
      {"emuVersion Version 1.4.1", ""},
      {"Platform NES", ""},
      {"SHA1 0123456789ABCDEF0123456789ABCDEF01234567", ""},
      {"MovieOrigin .FCM version 2", ""},
      {"SyncHack True", ""},
      {"port0 1", ""},
      {"port1 0", ""},
      {"BoardName mmc1", "BoardName mmc1\r\n"},
      {"  GameName indented", "  GameName indented\r\n"},
      {" \t ", " \t \r\n"},
      {"|", "|\r\n"},
      {"|.", "|0||\r\n"},
      {"|.|...R...A|........|", "|0|R......A|........||\r\n"},
      {"comment with a\rlone CR", "comment with a\rlone CR\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Translation result = translate(c.line + "\r\n");
    EXPECT_EQ(result.output, kHeader + c.expected);
    EXPECT_EQ(result.outcome, End::written);
    EXPECT_TRUE(result.warnings.empty());
  }
}

// Lines of several reads of the small forms, each after a short line: copied, subtitle, dropped
// and frame lines are translated in pieces there, lines whose value counts are gathered; in the
// blocks of the tool they are whole, and every form must give the same bytes.
TEST(TranslateMovie, LongLines) {
  const std::string x(300, 'x'), spaces(300, ' '), tabs(300, '\t'), crs(300, '\r');
  struct Case {
    std::string name, line, expected;
  } cases[] = {
      {"copied", "BoardName " + x, "BoardName " + x + "\r\n"},
      {"copied, of CRs", crs + "z", crs + "z\r\n"},
      {"copied, CRs and text", x + crs + "y" + crs + "z", x + crs + "y" + crs + "z\r\n"},
      {"frame line", "|r|UDLRsSBA|.......A|" + x, "|1|RLDUTSBA|.......A||\r\n"},
      {"subtitle of spaces", "subtitle 9 0 0 60 FFFFFFFF a" + spaces + "b" + spaces,
       "subtitle 9 a b\r\n"},
      {"subtitle, fields apart", "subtitle" + tabs + "9" + spaces + "0 0 60" + crs + "FF m",
       "subtitle 9 m\r\n"},
      {"subtitle, long frame number", "subtitle " + std::string(300, '7') + " 0 0 60 FF m",
       "subtitle " + std::string(300, '7') + " m\r\n"},
      {"subtitle, long message", "subtitle 9 0 0 60 FF " + x + "  " + x,
       "subtitle 9 " + x + " " + x + "\r\n"},
      {"subtitle of four fields", "subtitle 9 0 0" + spaces, ""},
      {"subtitle without a message", "subtitle 9 0 0 60 FF" + spaces, "subtitle 9 \r\n"},
      {"dropped", "SHA1 " + x, ""},
      {"renamed, trimmed", "GameName " + x + spaces, "romFilename " + x + "\r\n"},
      {"flag after blanks", "PAL True" + spaces, "palFlag 1\r\n"},
      {"accepted version after blanks", "MovieVersion BizHawk v0.0.1" + tabs, ""},
      {"checksum", "MD5 " + std::string(300, '0'),
       "romChecksum base64:" + std::string(200, 'A') + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = "Author A\r\n",
                      beforeFm2 = kHeader + std::string("comment author A\r\n");
    for (const std::string_view end : {"\r\n", "\n"}) {
      const Translation result = translate(before + c.line + std::string(end) + "GameName B");
      EXPECT_TRUE(result.output == beforeFm2 + c.expected + "romFilename B\r\n") << result.output;
      EXPECT_EQ(result.outcome, End::written);
    }
    // The last line, without a line end.
    EXPECT_TRUE(translate(before + c.line).output == beforeFm2 + c.expected);
  }
}

TEST(TranslateMovie, EndsEarlyOrWarns) {
  struct Case {
    std::string name, movie, expectedOutput;
    Outcome expectedOutcome;
    Warnings expectedWarnings = {};
  } cases[] = {
      {"savestate", "GameName A\r\nStartsFromSavestate False\r\nGameName B\r\n",
       "romFilename A\r\n", bizhawk::Rejection::savestateRejected},
      {"other version", "GameName A\r\nMovieVersion BizHawk v0.0.2\r\nGameName B\r\n",
       "romFilename A\r\n", bkm::Rejection::versionRejected},
      {"another system", "GameName A\r\nPlatform SNES\r\n|.|............|\r\n", "romFilename A\r\n",
       bkm::Rejection::platformRejected},
      {"platform in lower case", "Platform nes\r\n", "", bkm::Rejection::platformRejected},
      {"odd checksum goes on",
       "MD5 ABC\r\nGameName A\r\n",
       "romChecksum base64:\r\nromFilename A\r\n",
       End::written,
       {bizhawk::ChecksumWarning::oddLength}},
      {"two bad checksums",
       "MD5 0g\r\nMD5 1\r\n",
       "romChecksum base64:\r\nromChecksum base64:\r\n",
       End::written,
       {bizhawk::ChecksumWarning::notHexDigit, bizhawk::ChecksumWarning::oddLength}},
      {"warning, then a rejection",
       "MD5 0\r\nPlatform SNES\r\n",
       "romChecksum base64:\r\n",
       bkm::Rejection::platformRejected,
       {bizhawk::ChecksumWarning::oddLength}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Translation result = translate(c.movie);
    EXPECT_EQ(result.output, kHeader + c.expectedOutput);
    EXPECT_EQ(result.outcome, c.expectedOutcome);
    EXPECT_EQ(result.warnings, c.expectedWarnings);
  }
}

TEST(TranslateMovie, WholeMovie) {
  const std::string movie =
      "MovieVersion BizHawk v0.0.1\r\n"
      "Platform NES\r\n"
      "GameName Example Quest\r\n"
      "\r\n"
      "MD5 d41d8cd98f00b204e9800998ecf8427e\r\n"
      "PAL False\r\n"
      "|.|...R...A|........|........|........|\r\n"
      "|r|........|U.......|........|........|\r\n"
      "subtitle 1 0 0 60 FFFFFFFF Go";  // no line end after the last line
  const Translation result = translate(movie);
  EXPECT_EQ(result.output, std::string(kHeader) +
                               "romFilename Example Quest\r\n"
                               "romChecksum base64:1B2M2Y8AsgTpgAmY7PhCfg==\r\n"
                               "palFlag 0\r\n"
                               "|0|R......A|........||\r\n"
                               "|1|........|...U....||\r\n"
                               "subtitle 1 Go\r\n");
  EXPECT_EQ(result.outcome, End::written);
  EXPECT_EQ(translate("").output, kHeader);
}

TEST(TranslateMovie, FourScoreSwitchesFrameLines) {
  const std::string frame = "|.|U.......|.D......|..L.....|...R....|\r\n";
  const Translation result =
      translate(frame + "FourScore True\r\n" + frame + "FourScore False\r\n" + frame);
  EXPECT_EQ(result.output, std::string(kHeader) +
                               "|0|...U....|..D.....||\r\n"
                               "fourscore 1\r\n"
                               "|0|...U....|..D.....|.L......|R.......||\r\n"
                               "fourscore 0\r\n"
                               "|0|...U....|..D.....||\r\n");
}

// The translation's own output block fills up with the end of the block at every place within
// a standard and a four-score frame line in turn: a copied line of each length in front moves
// where the block ends.
TEST(TranslateMovie, FrameLinesAcrossTheEndOfTheOutputBlock) {
  const std::string standard = "|r|UDLRsSBA|.D....B.|\r\n";
  const std::string fourScore = "|.|U.......|.D......|..L.....|...R....|\r\n";
  const std::size_t frames = io::BlockShape{}.writeBytes / 24 + 100;
  std::string standardFrames, fourScoreFrames;
  for (std::size_t i = 0; i < frames; ++i) {
    standardFrames += standard;
    fourScoreFrames += fourScore;
  }
  const std::string standardFm2 = "|1|RLDUTSBA|..D...B.||\r\n";
  const std::string fourScoreFm2 = "|0|...U....|..D.....|.L......|R.......||\r\n";
  for (std::size_t shift = 1; shift <= fourScoreFm2.size(); ++shift) {
    SCOPED_TRACE(shift);
    const std::string copied(shift, 'x');
    const std::string movie =
        copied + "\r\n" + standardFrames + "FourScore True\r\n" + fourScoreFrames;
    // The blocks of the tool, written at once and written behind.
    const Translation result = translateIn(movie, {.threaded = false});
    EXPECT_TRUE(translateIn(movie, {.threaded = true}).output == result.output);
    std::string expected = kHeader + copied + "\r\n";
    for (std::size_t i = 0; i < frames; ++i) expected += standardFm2;
    expected += "fourscore 1\r\n";
    for (std::size_t i = 0; i < frames; ++i) expected += fourScoreFm2;
    EXPECT_TRUE(result.output == expected) << "output of " << result.output.size() << " bytes";
    EXPECT_EQ(result.outcome, End::written);
  }
}

// A full disk at every block of the output in turn: the blocks before are written, and then
// the translation stops without reading on to the end. A stream that throws on failure is
// reported the same way.
TEST(TranslateMovie, WriteFailureIsNotSuccess) {
  // A long copied line too, which the small forms write in pieces.
  std::string movie = "GameName A\r\n" + std::string(200, 'x') + "\r\n";
  for (int i = 0; i < 60; ++i) movie += "|.|........|........|\n";
  const auto fm2Size = static_cast<std::streamsize>(translate(movie).output.size());
  for (const io::BlockShape& form : kForms) {
    // The most input the translation can have read when it sees a failed write: what gives the
    // FM2 bytes that fit, those of the blocks the writer holds, and the blocks read ahead. The
    // FM2 is no shorter than its movie, so that is at most this many bytes of it.
    const std::size_t readAhead =
        form.slots * form.writeBytes + (std::max<std::size_t>(form.slots, 2) + 1) * form.readBytes;
    for (std::streamsize room = 0; room < fm2Size; room += 32) {
      for (const bool throws : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "threaded " << form.threaded << ", room " << room
                                          << (throws ? ", throws" : ""));
        std::istringstream inputStream(movie);
        io::StreamSource input(inputStream);
        testing::FullDiskBuffer full(room);
        std::ostream outputStream(&full);
        if (throws) outputStream.exceptions(std::ios::badbit);
        io::StreamSink output(outputStream);
        EXPECT_EQ(translateMovie(input, output, {}, form), End::writeFailed);
        EXPECT_LE(full.taken(), room);
        if (form.threaded && static_cast<std::size_t>(room) + readAhead < movie.size()) {
          EXPECT_LT(static_cast<std::size_t>(inputStream.tellg()), movie.size());
        }
      }
    }
  }
}

// A read error at every block of the input in turn: what the blocks before hold is converted,
// and the outcome is the read error, from a stream that throws on failure too.
TEST(TranslateMovie, ReadFailureIsNotSuccess) {
  const std::string line = "|.|........|........|\r\n";
  const std::size_t fm2Line = translate(line).output.size() - std::string_view(kHeader).size();
  std::string movie;
  for (int i = 0; i < 20; ++i) movie += line;
  for (const io::BlockShape& form : kForms) {
    for (std::size_t good = 0; good <= 600; good += 100) {
      for (const bool throws : {false, true}) {
        SCOPED_TRACE(::testing::Message()
                     << "threaded " << form.threaded << ", " << good << (throws ? ", throws" : ""));
        testing::FailingReadBuffer failing(movie.substr(0, good));
        std::istream inputStream(&failing);
        if (throws) inputStream.exceptions(std::ios::badbit);
        io::StreamSource input(inputStream);
        std::ostringstream outputStream;
        io::StreamSink output(outputStream);
        EXPECT_EQ(translateMovie(input, output, {}, form), End::readFailed);
        // The read that meets the error yields nothing; every whole block before it is
        // converted.
        const std::size_t read = std::min(good, movie.size()) / form.readBytes * form.readBytes;
        EXPECT_EQ(outputStream.str().size(),
                  std::string_view(kHeader).size() + read / line.size() * fm2Line);
      }
    }
  }
}

TEST(TranslateMovie, RunningOutOfMemoryIsNotSuccess) {
  std::istringstream inputStream("GameName A\r\nMD5 " + std::string(6'000'000, '0') +
                                 "\r\nGameName C\r\n");
  std::ostringstream outputStream;
  io::StreamSource input(inputStream);
  io::StreamSink output(outputStream);
  Outcome outcome = End::written;
  {
    // The bytes the long MD5 value decodes to are the first allocation above the limit.
    const testing::AllocationLimit limit(2'000'000);
    outcome = translateMovie(input, output, {});
  }
  EXPECT_EQ(outcome, End::lineTooLong);
  EXPECT_EQ(outputStream.str(), std::string(kHeader) + "romFilename A\r\n");
}

// Keeps what is written in memory taken beforehand, so that writing allocates nothing.
struct ReservedSink final : io::Sink {
  explicit ReservedSink(std::size_t room) { bytes.reserve(room); }
  bool write(const char* data, std::size_t size) override {
    if (bytes.size() + size > bytes.capacity()) return false;
    bytes.append(data, size);
    return true;
  }
  std::string bytes;
};

// Limits that leave no room for the rings of the threaded form: the movie is converted in the
// one-thread form, with a smaller ring of read blocks and one write block; a limit that leaves
// room for no ring at all is the not-enough-memory outcome, never a long line.
TEST(TranslateMovie, RingsThatCantBeHad) {
  std::string movie;
  while (movie.size() < 2'000'000) movie += "|.|...R...A|........|\r\n";
  const std::string expected = testing::translateBkm(movie).output;
  const io::BlockShape tool;
  const std::size_t threadedRead = tool.slots * (tool.lineRoom + tool.readBytes);
  struct Case {
    std::size_t limit;
    Outcome expectedOutcome;
  } cases[] = {
      {threadedRead * 3 / 4, End::written},
      {tool.readBytes, End::notEnoughMemory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    std::istringstream inputStream(movie);
    io::StreamSource input(inputStream);
    ReservedSink output(expected.size());
    Outcome outcome = End::written;
    {
      const testing::AllocationLimit limit(c.limit);
      outcome = translateMovie(input, output, {});
    }
    EXPECT_EQ(outcome, c.expectedOutcome);
    EXPECT_TRUE(output.bytes == (outcome == End::written ? expected : ""));
  }
}

}  // namespace
}  // namespace reelwright::bkm
