// Movies no recorder would write: binary data, huge lines, files that are not movies.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "console_capture.h"
#include "translate/translate_movie.h"

namespace reelwright::translate {
namespace {

// Every output checked here begins with these lines, although none of the movies gives a version
// or a port, so the cases list only what follows them.
const std::string kHeader = "version 3\r\nport0 1\r\nport1 1\r\n";
const std::string kSuccess = "Output file written successfully.\n";
constexpr std::size_t kHuge = 24'000'000;  // more than twenty reads of the line reader

// Translates `movie` in memory, returns what was written and leaves the console's text in
// `console`. The success message must end that text exactly when the translation reports success.
std::string translated(const std::string& movie, std::string& console) {
  // Has to be in place before the translation starts, or the messages would miss the capture.
  testing::ConsoleCapture capture;
  std::istringstream input(movie);
  std::ostringstream output;
  const bool succeeded = translateMovie(input, output);
  console = capture.text();
  EXPECT_EQ(succeeded, console.ends_with(kSuccess));
  return output.str();
}

TEST(HostileInput, ConvertsWithTheRightOutput) {
  // These 12,000,000 hex digits are 6,000,000 zero bytes, or 2,000,000 groups of three, so the
  // base64 is 8,000,000 letters A with no padding.
  const std::string zeros(kHuge / 2, '0');
  struct Case {
    std::string name, movie, expected;
  } cases[] = {
      {"binary with NUL and high bytes",
       std::string("\0\xff\x80\r\n|\0\xfe\x01", 9) + "........\r\n",
       std::string("\0\xff\x80\r\n", 5) + "|0|...U....||\r\n"},
      {"only CRs", std::string(1000, '\r'), std::string(1000, '\r') + "\r\n"},
      {"a million empty lines",
       [] {
         std::string movie;
         // LF and CR LF take turns as line ends, and no empty line may leave anything in the
         // output.
         for (int i = 0; i < 1'000'000; ++i) movie += (i % 2 ? "\r\n" : "\n");
         return movie + "GameName End";
       }(),
       "romFilename End\r\n"},
      {"huge copied line", std::string(kHuge, 'x') + "\r\n", std::string(kHuge, 'x') + "\r\n"},
      {"huge frame line", "|r|UDLRsSBA|.......A|" + std::string(kHuge, 'B') + "\r\n",
       "|1|RLDUTSBA|.......A||\r\n"},
      {"subtitle with millions of spaces",
       "subtitle 9 0 0 60 FFFFFFFF a" + std::string(kHuge, ' ') + "b\r\n", "subtitle 9 a b\r\n"},
      {"subtitle with millions of tabs",
       "subtitle" + std::string(kHuge, '\t') + "9 0 0 60 FFFFFFFF a\r\n", "subtitle 9 a\r\n"},
      {"huge MD5 value", "MD5 " + zeros + "\r\n",
       "romChecksum base64:" + std::string(kHuge / 4 / 3 * 4, 'A') + "\r\n"},
      {"huge GameName", "GameName " + std::string(kHuge, 'g') + "  \r\n",
       "romFilename " + std::string(kHuge, 'g') + "\r\n"},
      {"Ctrl-Z inside a line", "GameName Half\x1Aignored\r\nGameName Other\r\n",
       "romFilename Half\r\n"},
      {"ends inside a frame line", "|.|U..", "|0||\r\n"},
      // A PNG signature holds CR LF and then a Ctrl-Z, which ends the movie.
      {"an image", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 17), "\x89PNG\r\n"},
      {"an executable",
       std::string("\x7f"
                   "ELF\x02\x01\x01\0\0\0\n\0\x3e\0\x01\0\r\n|\x10\x40\n",
                   22),
       std::string("\x7f"
                   "ELF\x02\x01\x01\0\0\0\r\n",
                   12) +
           std::string("\0\x3e\0\x01\0\r\n", 7) + "|0||\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string console;
    const std::string output = translated(c.movie, console);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings on a mismatch, and
    // they can be 24 million bytes long.
    EXPECT_TRUE(output == kHeader + c.expected) << "output of " << output.size() << " bytes";
    EXPECT_EQ(console, kSuccess);
  }
}

// The value has 24,000,001 characters, so the odd length is reported and not the x, which is no
// hex digit. The translation still succeeds, and the checksum line is written with nothing after
// its prefix.
TEST(HostileInput, HugeBadChecksumWarnsOnce) {
  std::string console;
  const std::string output = translated("MD5 " + std::string(kHuge, 'f') + "x\r\n", console);
  EXPECT_EQ(output, kHeader + "romChecksum base64:\r\n");
  EXPECT_EQ(console, "Warning: Hex string can't have an odd length.\n" + kSuccess);
}

}  // namespace
}  // namespace reelwright::translate
