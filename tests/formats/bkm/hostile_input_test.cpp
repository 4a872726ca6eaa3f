// Movies no recorder would write: binary data, huge lines, files that are not movies.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "formats/bizhawk/checksum.h"
#include "formats/bizhawk/rejection.h"
#include "formats/bkm/header_line.h"
#include "support/translation.h"

namespace reelwright::bkm {
namespace {

const std::string kHeader = "version 3\r\nport0 1\r\nport1 1\r\n";
// Longer than several reads of the line reader, and long enough that its buffer grows past four
// times its usual size, so that giving that memory back once the line is over is reached too.
constexpr std::size_t kHuge = 5'000'000;

// A case's movie and the output after the FM2 header, each built only when the case runs, so
// that no more than one huge movie is in memory at a time.
using Text = std::function<std::string()>;

Text repeated(std::string before, char c, std::string after) {
  return [=] { return before + std::string(kHuge, c) + after; };
}

Text text(std::string value) {
  return [=] { return value; };
}

TEST(HostileInput, ConvertsWithTheRightOutput) {
  struct Case {
    std::string name;
    Text movie, expected;
  } cases[] = {
      {"binary with NUL and high bytes",
       text(std::string("\0\xff\x80\r\n|\0\xfe\x01", 9) + "........\r\n"),
       text(std::string("\0\xff\x80\r\n", 5) + "|0|...U....||\r\n")},
      {"only CRs", text(std::string(1000, '\r')), text(std::string(1000, '\r') + "\r\n")},
      {"a million empty lines",
       [] {
         std::string movie;
         for (int i = 0; i < 1'000'000; ++i) movie += (i % 2 ? "\r\n" : "\n");
         return movie + "GameName End";
       },
       text("romFilename End\r\n")},
      {"huge copied line", repeated("", 'x', "\r\n"), repeated("", 'x', "\r\n")},
      {"huge frame line", repeated("|r|UDLRsSBA|.......A|", 'B', "\r\n"),
       text("|1|RLDUTSBA|.......A||\r\n")},
      {"subtitle with millions of spaces", repeated("subtitle 9 0 0 60 FFFFFFFF a", ' ', "b\r\n"),
       text("subtitle 9 a b\r\n")},
      {"subtitle with millions of tabs", repeated("subtitle", '\t', "9 0 0 60 FFFFFFFF a\r\n"),
       text("subtitle 9 a\r\n")},
      {"huge MD5 value", [] { return "MD5 " + std::string(kHuge / 6 * 6, '0') + "\r\n"; },
       text("romChecksum base64:" + std::string(kHuge / 6 * 4, 'A') + "\r\n")},
      {"huge GameName", repeated("GameName ", 'g', "  \r\n"),
       repeated("romFilename ", 'g', "\r\n")},
      {"Ctrl-Z inside a line", text("GameName Half\x1Aignored\r\nGameName Other\r\n"),
       text("romFilename Half\r\n")},
      {"ends inside a frame line", text("|.|U.."), text("|0||\r\n")},
      {"Ctrl-Z inside a run of frame lines",
       text("|.|U.......|........|\r\n|.|U.......|........|\r\n|.|U...\x1A...|........|\r\n"
            "|.|U.......|........|\r\n|.|U.......|........|\r\n"),
       text("|0|...U....|........||\r\n|0|...U....|........||\r\n|0||\r\n")},
      // A PNG signature holds CR LF and then a Ctrl-Z, which ends the movie.
      {"an image", text(std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 17)), text("\x89PNG\r\n")},
      {"an executable",
       text(std::string("\x7f"
                        "ELF\x02\x01\x01\0\0\0\n\0\x3e\0\x01\0\r\n|\x10\x40\n",
                        22)),
       text(std::string("\x7f"
                        "ELF\x02\x01\x01\0\0\0\r\n",
                        12) +
            std::string("\0\x3e\0\x01\0\r\n", 7) + "|0||\r\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::Translation result = testing::translateBkm(c.movie());
    EXPECT_TRUE(result.output == kHeader + c.expected())
        << "output of " << result.output.size() << " bytes";
    EXPECT_EQ(result.outcome, formats::End::written);
    EXPECT_TRUE(result.warnings.empty());
  }
}

TEST(HostileInput, HugeBadChecksumWarnsOnce) {
  const testing::Translation result =
      testing::translateBkm("MD5 " + std::string(kHuge, 'f') + "x\r\n");
  EXPECT_EQ(result.output, kHeader + "romChecksum base64:\r\n");
  EXPECT_EQ(result.outcome, formats::End::written);
  EXPECT_EQ(result.warnings, std::vector<formats::Warning>{bizhawk::ChecksumWarning::oddLength});
}

}  // namespace
}  // namespace reelwright::bkm
