#include "app/run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>

#include "support/allocation_limit.h"
#include "support/translation.h"

namespace reelwright::app {
namespace {

// The console in a buffer of its own, taken before any allocation is counted, so that writing
// the console never allocates.
class FixedConsole : public std::streambuf {
 public:
  FixedConsole() : saved_(std::cout.rdbuf(this)) { clear(); }
  ~FixedConsole() override {
    std::cout.rdbuf(saved_);
    std::cout.clear();
  }
  void clear() {
    setp(text_.data(), text_.data() + text_.size());
    std::cout.clear();
  }
  std::string_view text() const {
    return std::string_view(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  }

 private:
  std::array<char, 4096> text_{};
  std::streambuf* saved_;
};

std::string contents(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// Every allocation of a whole run in the calling thread, failed in turn (the paths, the file
// streams, the rings' bookkeeping, the threads): the run reports that memory is short, or
// converts where the allocation had a fallback, and never ends in std::terminate.
TEST(RunReelwright, EveryFailedAllocationIsAnOutcome) {
  // No keyboard: the final wait returns at once.
  ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("reelwright-run-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::string movie = "GameName Allocations\r\nMD5 d41d8cd98f00b204e9800998ecf8427e\r\n";
  while (movie.size() < 1'500'000) movie += "|.|...R...A|........|\r\n";  // reads on a thread
  const std::string expected = testing::translateBkm(movie).output;
  const std::filesystem::path input = folder / "in.bkm", output = folder / "out.fm2";
  std::ofstream(input, std::ios::binary) << movie;
  const std::string inputText = input.string(), outputText = output.string();
  const char* const arguments[] = {"reelwright", inputText.c_str(), outputText.c_str()};
  constexpr std::string_view kSuccess = "Output file written successfully.\n";
  constexpr std::string_view kNotEnoughMemory =
      "Error: Not enough memory to convert the movie. The output file is incomplete.\n";

  FixedConsole console;
  std::size_t allocations = 0;
  {
    const testing::AllocationCounter counter;
    ASSERT_EQ(runReelwright(3, arguments), 0);
    allocations = counter.count();
  }
  ASSERT_GT(allocations, 10u);
  for (std::size_t failing = 1; failing <= allocations; ++failing) {
    SCOPED_TRACE(::testing::Message() << "allocation " << failing << " of " << allocations);
    std::filesystem::remove(output);
    console.clear();
    int status = 0;
    {
      const testing::AllocationCounter counter(failing);
      status = runReelwright(3, arguments);
    }
    if (status == 0) {
      EXPECT_TRUE(console.text().ends_with(kSuccess)) << console.text();
      EXPECT_TRUE(contents(output) == expected);
    } else {
      EXPECT_TRUE(console.text().ends_with(kNotEnoughMemory)) << console.text();
    }
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace reelwright::app
