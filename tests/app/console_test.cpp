/*
 * Checks the text the program prints at its start and how it gets its two paths, from the
 * arguments or from what is typed. Each case runs on a captured console that supplies the keyboard
 * text and collects the output. The input path must be obtained before the output path, since both
 * read the same keyboard and the second goes on where the first stopped.
 */
#include "app/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/console_capture.h"

namespace reelwright::app {
namespace {

TEST(PrintBanner, SixLines) {
  testing::ConsoleCapture console;
  printBanner(console.console());
  // The rule is printed twice; with the three lines of text and the empty last line that makes
  // six.
  const std::string rule(60, '-');
  EXPECT_EQ(console.text(), rule +
                                "\nReelwright\n"
                                "Converts a movie playback file for BizHawk to one for FCEUX.\n"
                                "Written by the Reelwright developers.\n" +
                                rule + "\n\n");
}

TEST(ObtainPaths, FromArgumentsOrPrompts) {
  // A missing output argument gives the whole input name plus .fm2, while a given one is used as
  // it is, even without an extension. Typed paths end at white space, so "my movie.bkm" answers
  // both prompts; when the typing ends early, the path is empty.
  struct Case {
    std::string name;
    std::vector<const char*> arguments;
    std::string keyboard, expectedInput, expectedOutput, expectedConsole;
  } cases[] = {
      {"one argument",
       {"reelwright", "movie.bkm"},
       "",
       "movie.bkm",
       "movie.bkm.fm2",
       "Input file: movie.bkm\nOutput file: movie.bkm.fm2\n"},
      {"two arguments",
       {"reelwright", "in.bkm", "out"},
       "",
       "in.bkm",
       "out",
       "Input file: in.bkm\nOutput file: out\n"},
      {"third ignored",
       {"reelwright", "in.bkm", "out.fm2", "extra"},
       "",
       "in.bkm",
       "out.fm2",
       "Input file: in.bkm\nOutput file: out.fm2\n"},
      {"prompts",
       {"reelwright"},
       "in.bkm\nout.fm2\n",
       "in.bkm",
       "out.fm2",
       "Input file: Output file: "},
      {"prompts, words on one line",
       {"reelwright"},
       " \t in.bkm out.fm2\r\n",
       "in.bkm",
       "out.fm2",
       "Input file: Output file: "},
      {"prompts, a path with a space",
       {"reelwright"},
       "my movie.bkm\n",
       "my",
       "movie.bkm",
       "Input file: Output file: "},
      {"prompts, input ends",
       {"reelwright"},
       "only.bkm",
       "only.bkm",
       "",
       "Input file: Output file: "},
      {"prompts, nothing typed", {"reelwright"}, "", "", "", "Input file: Output file: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ConsoleCapture console(c.keyboard);
    const int count = static_cast<int>(c.arguments.size());
    const std::string input = obtainInputPath(console.console(), count, c.arguments.data());
    const std::string output = obtainOutputPath(console.console(), count, c.arguments.data());
    EXPECT_EQ(input, c.expectedInput);
    EXPECT_EQ(output, c.expectedOutput);
    EXPECT_EQ(console.text(), c.expectedConsole);
  }
}

}  // namespace
}  // namespace reelwright::app
