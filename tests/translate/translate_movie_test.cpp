#include "translate/translate_movie.h"

#include <gtest/gtest.h>

#include <fstream>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>

#include "console_capture.h"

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

// A stream buffer with a put area of a chosen size that keeps what it drains, so that the
// put area ends at every place within a frame line in turn.
class SmallAreaBuffer : public std::streambuf {
 public:
  explicit SmallAreaBuffer(std::size_t size) : area_(size, '\0') { reset(); }
  std::string text() {
    drain();
    return drained_;
  }

 protected:
  int_type overflow(int_type c) override {
    drain();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }

 private:
  void reset() { setp(area_.data(), area_.data() + area_.size()); }
  void drain() {
    drained_.append(pbase(), pptr());
    reset();
  }

  std::string area_;
  std::string drained_;
};

TEST(TranslateMovie, FrameLinesAcrossTheEndOfTheOutputBuffer) {
  std::string movie;
  std::string expected = kHeader;
  const std::string frames[][2] = {
      {"|.|........|........|........|........|", "|0|........|........||"},
      {"|r|UDLRsSBA|........|", "|1|RLDUTSBA|........||"},
      {"|.|...R...A|U.L.s.B.|", "|0|R......A|.L.U.SB.||"},
      {"|.|........|.D.R.S.A|", "|0|........|R.D.T..A||"},
  };
  for (int i = 0; i < 12; ++i) {
    movie += frames[i % 4][0] + "\r\n";
    expected += frames[i % 4][1] + "\r\n";
  }
  for (std::size_t size = 1; size <= 64; ++size) {
    SCOPED_TRACE(size);
    testing::ConsoleCapture console;
    std::istringstream input(movie);
    SmallAreaBuffer buffer(size);
    std::ostream output(&buffer);
    EXPECT_TRUE(translateMovie(input, output));
    EXPECT_EQ(buffer.text(), expected);
    EXPECT_EQ(console.text(), kSuccess);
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

// Buffers like a file stream and fails like one on a full disk: each time its small buffer is
// drained, the drain fails once `room` bytes have been taken.
class FullDiskBuffer : public std::streambuf {
 public:
  explicit FullDiskBuffer(std::size_t room) : room_(room) { setp(area_, area_ + sizeof area_); }

 protected:
  int_type overflow(int_type c) override {
    if (!drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return drain() ? 0 : -1; }

 private:
  bool drain() {
    const auto pending = static_cast<std::size_t>(pptr() - pbase());
    if (pending > room_) return false;
    room_ -= pending;
    setp(area_, area_ + sizeof area_);
    return true;
  }

  char area_[16];
  std::size_t room_;
};

TEST(TranslateMovie, WriteFailureIsNotSuccess) {
  const std::size_t rooms[] = {0, 10, 40, 60};
  for (std::size_t room : rooms) {
    SCOPED_TRACE(room);
    testing::ConsoleCapture console;
    std::istringstream input("GameName A\r\n|.|........|........|\r\n");
    FullDiskBuffer full(room);
    std::ostream output(&full);
    EXPECT_FALSE(translateMovie(input, output));
    EXPECT_EQ(console.text(),
              "Error: Can't write the output file. The output file is incomplete.\n");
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

// Keeps what it is given in memory until a write of more than `limit` bytes at once, which it
// refuses as an allocator without that much memory left would.
class OutOfMemoryBuffer : public std::stringbuf {
 public:
  explicit OutOfMemoryBuffer(std::size_t limit) : limit_(limit) {}

 protected:
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    if (static_cast<std::size_t>(count) > limit_) throw std::bad_alloc();
    return std::stringbuf::xsputn(text, count);
  }

 private:
  std::size_t limit_;
};

TEST(TranslateMovie, RunningOutOfMemoryIsNotSuccess) {
  testing::ConsoleCapture console;
  std::istringstream input("GameName A\r\nGameName " + std::string(5000, 'x') +
                           "\r\nGameName C\r\n");
  OutOfMemoryBuffer buffer(4096);
  std::ostream output(&buffer);
  EXPECT_FALSE(translateMovie(input, output));
  EXPECT_EQ(buffer.str(), std::string(kHeader) + "romFilename A\r\nromFilename ");
  EXPECT_EQ(console.text(),
            "Error: The movie has a line too long to convert. The output file is incomplete.\n");
}

}  // namespace
}  // namespace reelwright::translate
