#include "app/run.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>

#include "app/console.h"
#include "app/platform.h"
#include "translate/translate_movie.h"

namespace reelwright::app {
namespace {

// The output is written through a buffer this large, so a movie of millions of frames
// costs a few hundred writes, not tens of thousands.
constexpr std::size_t kOutputBufferBytes = std::size_t{1} << 20;

// True when both paths exist and are the same file: the same spelling or another one, a
// symbolic link or a hard link. Opening such an output would empty the movie before it is read.
bool namesSameFile(const std::string& inputPath, const std::string& outputPath) {
  std::error_code error;
  return std::filesystem::equivalent(pathFromText(inputPath), pathFromText(outputPath), error) &&
         !error;
}

void convertFiles(const std::string& inputPath, const std::string& outputPath) {
  // Binary mode on both sides: the translation splits lines itself and writes CR LF itself,
  // so the result is the same on every platform.
  std::ifstream input(pathFromText(inputPath), std::ios::binary);

  const std::unique_ptr<char[]> outputBuffer(new char[kOutputBufferBytes]);
  std::ofstream output;
  output.rdbuf()->pubsetbuf(outputBuffer.get(), static_cast<std::streamsize>(kOutputBufferBytes));
  output.open(pathFromText(outputPath), std::ios::binary | std::ios::trunc);

  translate::translateMovie(input, output);

  if (input.is_open()) input.close();
  if (output.is_open()) output.close();
}

}  // namespace

int runReelwright(int argumentCount, const char* const* arguments) {
  printBanner();
  const std::string inputPath = obtainInputPath(argumentCount, arguments);
  const std::string outputPath = obtainOutputPath(argumentCount, arguments, inputPath);

  if (namesSameFile(inputPath, outputPath)) {
    std::cout << "Error: The output file is the input file. Choose another output file.\n";
  } else {
    convertFiles(inputPath, outputPath);
  }
  waitForKeyPress();
  return 0;
}

}  // namespace reelwright::app
