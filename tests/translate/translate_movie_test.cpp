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

// The forms of the translation: in one thread with the blocks of the tool, and with the movie
// read ahead and the FM2 written behind through rings of small blocks with the shortest room
// before them, so that lines cross blocks everywhere, every line longer than 64 bytes is
// translated in pieces or gathered, and the threads hand blocks over all the time; the last asks
// for rings too small to turn, and must get the smallest that works.
const BlockShape kForms[] = {
    {.threaded = false},
    {.readBytes = 100, .writeBytes = 64, .lineRoom = 0, .slots = 3, .threaded = true},
    {.readBytes = 100, .writeBytes = 64, .lineRoom = 0, .slots = 1, .threaded = true},
};

Result translateIn(const std::string& movie, const BlockShape& form) {
  testing::ConsoleCapture console;
  std::istringstream input(movie);
  std::ostringstream output;
  const bool succeeded = translateMovie(input, output, form);
  return {output.str(), console.text(), succeeded};
}

// The movie translated in each form; the forms must agree on every byte and the outcome.
Result translate(const std::string& movie) {
  const Result plain = translateIn(movie, kForms[0]);
  for (std::size_t form = 1; form < std::size(kForms); ++form) {
    const Result threaded = translateIn(movie, kForms[form]);
    EXPECT_TRUE(threaded.output == plain.output) << "form " << form << " differs in its output";
    EXPECT_EQ(threaded.console, plain.console) << "form " << form;
    EXPECT_EQ(threaded.succeeded, plain.succeeded) << "form " << form;
  }
  return plain;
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
      {"subtitle without a message", "subtitle 9 0 0" + spaces, "subtitle 9\r\n"},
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
      const Result result = translate(before + c.line + std::string(end) + "GameName B");
      EXPECT_TRUE(result.output == beforeFm2 + c.expected + "romFilename B\r\n") << result.output;
      EXPECT_EQ(result.console, kSuccess);
    }
    // The last line, without a line end.
    EXPECT_TRUE(translate(before + c.line).output == beforeFm2 + c.expected);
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
  const std::size_t frames = BlockShape{}.writeBytes / 24 + 100;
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
    const Result result = translateIn(movie, {.threaded = false});
    EXPECT_TRUE(translateIn(movie, {.threaded = true}).output == result.output);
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

// A full disk at every block of the output in turn: the blocks before are written, and then
// the translation stops without reading on to the end.
TEST(TranslateMovie, WriteFailureIsNotSuccess) {
  // A long copied line too, which the small forms write in pieces.
  std::string movie = "GameName A\r\n" + std::string(200, 'x') + "\r\n";
  for (int i = 0; i < 60; ++i) movie += "|.|........|........|\n";
  for (const BlockShape& form : kForms) {
    for (std::streamsize room = 0; room < 1686; room += 32) {  // the FM2 is 1686 bytes
      SCOPED_TRACE(::testing::Message() << "threaded " << form.threaded << ", room " << room);
      testing::ConsoleCapture console;
      std::istringstream input(movie);
      FullDiskBuffer full(room);
      std::ostream output(&full);
      EXPECT_FALSE(translateMovie(input, output, form));
      EXPECT_EQ(console.text(),
                "Error: Can't write the output file. The output file is incomplete.\n");
      EXPECT_LE(full.taken(), room);
      if (form.threaded && room < 1000) {
        EXPECT_LT(static_cast<std::size_t>(input.tellg()), movie.size());
      }
    }
  }
}

// A file whose last bytes only fail when it is closed, as on a full disk or a network share.
TEST(TranslateMovie, OutputThatFailsOnClose) {
  if (!std::ifstream("/dev/full")) GTEST_SKIP() << "needs /dev/full";
  for (const BlockShape& form : kForms) {
    for (const std::size_t frames : {std::size_t{1}, std::size_t{1000}}) {
      SCOPED_TRACE(::testing::Message() << "threaded " << form.threaded << ", " << frames);
      testing::ConsoleCapture console;
      std::string movie;
      for (std::size_t i = 0; i < frames; ++i) movie += "|.|........|........|\n";
      std::istringstream input(movie);
      std::ofstream full("/dev/full", std::ios::binary);
      EXPECT_FALSE(translateMovie(input, full, form));
      EXPECT_EQ(console.text(),
                "Error: Can't write the output file. The output file is incomplete.\n");
    }
  }
}

// Hands out `bytes`, then fails the way a file stream does on an I/O error.
class FailingReadBuffer : public std::streambuf {
 public:
  explicit FailingReadBuffer(std::string bytes) : bytes_(std::move(bytes)) {
    setg(bytes_.data(), bytes_.data(), bytes_.data() + bytes_.size());
  }

 protected:
  int_type underflow() override { throw std::runtime_error("read error"); }

 private:
  std::string bytes_;
};

// A read error at every block of the input in turn: what the blocks before hold is converted,
// and the outcome is the read error.
TEST(TranslateMovie, ReadFailureIsNotSuccess) {
  std::string movie;
  for (int i = 0; i < 20; ++i) movie += "|.|........|........|\r\n";  // 23 bytes a line
  for (const BlockShape& form : kForms) {
    for (std::size_t good = 0; good <= 600; good += 100) {
      SCOPED_TRACE(::testing::Message() << "threaded " << form.threaded << ", " << good);
      testing::ConsoleCapture console;
      FailingReadBuffer failing(movie.substr(0, good));
      std::istream input(&failing);
      std::ostringstream output;
      EXPECT_FALSE(translateMovie(input, output, form));
      // The read that meets the error yields nothing; every whole block before it is converted.
      const std::size_t read = std::min(good, movie.size()) / form.readBytes * form.readBytes;
      EXPECT_EQ(output.str().size(), std::string_view(kHeader).size() + read / 23 * 24);
      EXPECT_EQ(console.text(),
                "Error: Can't read the input file. The output file is incomplete.\n");
    }
  }
}

TEST(TranslateMovie, RunningOutOfMemoryIsNotSuccess) {
  testing::ConsoleCapture console;
  std::istringstream input("GameName A\r\nMD5 " + std::string(6'000'000, '0') +
                           "\r\nGameName C\r\n");
  std::ostringstream output;
  bool succeeded = true;
  {
    // The bytes the long MD5 value decodes to are the first allocation above the limit.
    const testing::AllocationLimit limit(2'000'000);
    succeeded = translateMovie(input, output);
  }
  EXPECT_FALSE(succeeded);
  EXPECT_EQ(output.str(), std::string(kHeader) + "romFilename A\r\n");
  EXPECT_EQ(console.text(),
            "Error: The movie has a line too long to convert. The output file is incomplete.\n");
}

}  // namespace
}  // namespace reelwright::translate
