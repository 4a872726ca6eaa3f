#include "translate/translate_movie.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "allocation_limit.h"
#include "console_capture.h"
#include "translate/output.h"

namespace reelwright::translate {
namespace {

constexpr const char* kHeader = "version 3\r\nport0 1\r\nport1 1\r\n";
constexpr const char* kSuccess = "Output file written successfully.\n";

struct Result {
  std::string output, console;
  bool succeeded;
};

Result translate(const std::string& movie) {
  testing::ConsoleCapture console;
  std::istringstream input(movie);
  std::ostringstream output;
  const bool succeeded = translateMovie(input, output);
  return {output.str(), console.text(), succeeded};
}

// One BKM line each, and what follows the FM2 header for it.
TEST(TranslateMovie, KeyTable) {
  struct Case {
    std::string line, expected;
  } cases[] = {
      {"subtitle 120 10 20 300 FFFFFFFF Hello world", "subtitle 120 Hello world\r\n"},
      {"Subscriber x", "subtitle\r\n"},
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
    const Result result = translate(c.line + "\r\n");
    EXPECT_EQ(result.output, kHeader + c.expected);
    EXPECT_EQ(result.console, kSuccess);
    EXPECT_TRUE(result.succeeded);
  }
}

TEST(TranslateMovie, EndsEarly) {
  struct Case {
    std::string name, movie, expectedOutput, expectedConsole;
    bool succeeded = false;
  } cases[] = {
      {"savestate", "GameName A\r\nStartsFromSavestate False\r\nGameName B\r\n",
       "romFilename A\r\n", "Movies that begin with a savestate are not supported."},
      {"other version", "GameName A\r\nMovieVersion BizHawk v0.0.2\r\nGameName B\r\n",
       "romFilename A\r\n", "Error: .BKM movie version must always be v0.0.1\n"},
      {"another system", "GameName A\r\nPlatform SNES\r\n|.|............|\r\n", "romFilename A\r\n",
       "Error: Only NES movies can be converted; this movie is for another system.\n"},
      {"platform in lower case", "Platform nes\r\n", "",
       "Error: Only NES movies can be converted; this movie is for another system.\n"},
      {"bad checksum goes on", "MD5 ABC\r\nGameName A\r\n",
       "romChecksum base64:\r\nromFilename A\r\n",
       std::string("Warning: Hex string can't have an odd length.\n") + kSuccess, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result result = translate(c.movie);
    EXPECT_EQ(result.output, kHeader + c.expectedOutput);
    EXPECT_EQ(result.console, c.expectedConsole);
    EXPECT_EQ(result.succeeded, c.succeeded);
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
  const Result result = translate(movie);
  EXPECT_EQ(result.output, std::string(kHeader) +
                               "romFilename Example Quest\r\n"
                               "romChecksum base64:1B2M2Y8AsgTpgAmY7PhCfg==\r\n"
                               "palFlag 0\r\n"
                               "|0|R......A|........||\r\n"
                               "|1|........|...U....||\r\n"
                               "subtitle 1 Go\r\n");
  EXPECT_EQ(result.console, kSuccess);
  EXPECT_EQ(translate("").output, kHeader);
}

TEST(TranslateMovie, FourScoreSwitchesFrameLines) {
  const std::string frame = "|.|U.......|.D......|..L.....|...R....|\r\n";
  const Result result =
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
  const std::size_t frames = kOutputBlockBytes / 24 + 100;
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
    const Result result =
        translate(copied + "\r\n" + standardFrames + "FourScore True\r\n" + fourScoreFrames);
    std::string expected = kHeader + copied + "\r\n";
    for (std::size_t i = 0; i < frames; ++i) expected += standardFm2;
    expected += "fourscore 1\r\n";
    for (std::size_t i = 0; i < frames; ++i) expected += fourScoreFm2;
    EXPECT_TRUE(result.output == expected) << "output of " << result.output.size() << " bytes";
    EXPECT_TRUE(result.succeeded);
  }
}

TEST(TranslateMovie, StreamsThatDidNotOpen) {
  testing::ConsoleCapture console;
  std::ifstream missing("/nonexistent/movie.bkm", std::ios::binary);
  std::ostringstream output;
  EXPECT_FALSE(translateMovie(missing, output));
  EXPECT_EQ(output.str(), "");

  std::istringstream input("GameName A\n");
  std::ofstream unopened;
  EXPECT_FALSE(translateMovie(input, unopened));
  EXPECT_FALSE(translateMovie(missing, unopened));  // only the input is reported
  EXPECT_EQ(console.text(),
            "Error: Can't open input file.\nError: Can't open output file.\n"
            "Error: Can't open input file.\n");
}

// Fails like a file on a full disk: it takes bytes until `room` of them have been taken, and of
// a write that does not fit only the part that does.
class FullDiskBuffer : public std::streambuf {
 public:
  explicit FullDiskBuffer(std::streamsize room) : room_(room) {}
  std::streamsize taken() const { return taken_; }

 protected:
  std::streamsize xsputn(const char*, std::streamsize count) override {
    const std::streamsize fits = std::min(count, room_ - taken_);
    taken_ += fits;
    return fits;
  }
  int_type overflow(int_type c) override {
    return xsputn(nullptr, 1) == 1 ? traits_type::not_eof(c) : traits_type::eof();
  }

 private:
  std::streamsize room_;
  std::streamsize taken_ = 0;
};

TEST(TranslateMovie, WriteFailureIsNotSuccess) {
  std::string longMovie;
  for (std::size_t i = 0; i < 3 * kOutputBlockBytes / 24; ++i)
    longMovie += "|.|........|........|\n";
  const auto block = static_cast<std::streamsize>(kOutputBlockBytes);
  struct Case {
    std::string movie;
    std::streamsize room;
  } cases[] = {
      {"GameName A\r\n|.|........|........|\r\n", 0},
      {"GameName A\r\n|.|........|........|\r\n", 10},
      {"GameName A\r\n|.|........|........|\r\n", 60},
      {longMovie, block / 2},    // the first block does not fit
      {longMovie, block + 100},  // the second does not
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room);
    testing::ConsoleCapture console;
    std::istringstream input(c.movie);
    FullDiskBuffer full(c.room);
    std::ostream output(&full);
    EXPECT_FALSE(translateMovie(input, output));
    EXPECT_EQ(console.text(),
              "Error: Can't write the output file. The output file is incomplete.\n");
    // The translation stops at the first failed write instead of reading on to the end.
    EXPECT_LE(full.taken(), c.room);
    if (c.movie.size() > kOutputBlockBytes) {
      EXPECT_LT(static_cast<std::size_t>(input.tellg()), c.movie.size());
    }
  }
}

class FailingReadBuffer : public std::streambuf {
 protected:
  int_type underflow() override { throw std::runtime_error("read error"); }
};

TEST(TranslateMovie, ReadFailureIsNotSuccess) {
  testing::ConsoleCapture console;
  FailingReadBuffer failing;
  std::istream input(&failing);
  std::ostringstream output;
  EXPECT_FALSE(translateMovie(input, output));
  EXPECT_EQ(output.str(), kHeader);
  EXPECT_EQ(console.text(), "Error: Can't read the input file. The output file is incomplete.\n");
}

TEST(TranslateMovie, RunningOutOfMemoryIsNotSuccess) {
  testing::ConsoleCapture console;
  std::istringstream input("GameName A\r\nGameName " + std::string(3'000'000, 'x') +
                           "\r\nGameName C\r\n");
  std::ostringstream output;
  bool succeeded = true;
  {
    // The value of the long line is the first allocation above the limit.
    const testing::AllocationLimit limit(2'000'000);
    succeeded = translateMovie(input, output);
  }
  EXPECT_FALSE(succeeded);
  EXPECT_EQ(output.str(), std::string(kHeader) + "romFilename A\r\nromFilename ");
  EXPECT_EQ(console.text(),
            "Error: The movie has a line too long to convert. The output file is incomplete.\n");
}

}  // namespace
}  // namespace reelwright::translate
