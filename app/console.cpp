#include "app/console.h"

#include <iostream>

#include "app/platform.h"

namespace reelwright::app {
namespace {

constexpr const char* kRule = "------------------------------------------------------------";

std::string echoedPath(const char* prompt, std::string path) {
  std::cout << prompt;
  writeConsolePath(path);
  std::cout << '\n';
  return path;
}

std::string promptedPath(const char* prompt) {
  std::cout << prompt << std::flush;
  return readConsoleWord();
}

}  // namespace

void printBanner() {
  std::cout << kRule << '\n'
            << "Reelwright\n"
            << "Converts a movie playback file for BizHawk to one for FCEUX.\n"
            << "Written by the Reelwright developers.\n"
            << kRule << '\n'
            << '\n';
}

std::string obtainInputPath(int argumentCount, const char* const* arguments) {
  if (argumentCount >= 2) return echoedPath("Input file: ", arguments[1]);
  return promptedPath("Input file: ");
}

std::string obtainOutputPath(int argumentCount, const char* const* arguments,
                             const std::string& inputPath) {
  if (argumentCount < 2) return promptedPath("Output file: ");
  // One argument: the input's own extension stays, so run.bkm gives run.bkm.fm2.
  if (argumentCount == 2) return echoedPath("Output file: ", inputPath + ".fm2");
  return echoedPath("Output file: ", arguments[2]);
}

}  // namespace reelwright::app
