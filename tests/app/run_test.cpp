#include "app/run.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/console.h"
#include "support/allocation_limit.h"
#include "support/translation.h"

namespace reelwright::app {
namespace {

// The console in a buffer of its own, taken before any allocation is counted, so that writing
// the console never allocates.
class FixedConsole {
 public:
  FixedConsole() : screen_(fmemopen(text_.data(), text_.size(), "w")) {
    if (screen_ == nullptr) std::abort();
    console_.emplace(screen_, stdin);
  }
  ~FixedConsole() {
    console_.reset();
    std::fclose(screen_);
  }
  FixedConsole(const FixedConsole&) = delete;
  FixedConsole& operator=(const FixedConsole&) = delete;
  void clear() {
    std::fflush(screen_);
    std::rewind(screen_);
  }
  std::string_view text() const {
    std::fflush(screen_);
    return std::string_view(text_.data(), static_cast<std::size_t>(std::ftell(screen_)));
  }
  Console& console() { return *console_; }

 private:
  std::array<char, 4096> text_{};
  std::FILE* screen_;
  std::optional<Console> console_;
};

std::string contents(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

constexpr std::string_view kNotEnoughMemory = "Error: Not enough memory to convert the movie.";
constexpr std::string_view kIncomplete = " The output file is incomplete.\n";

// Runs the tool on `arguments` once to count its allocations in the calling thread, then once
// for each of them failing, alone and with every later one: the run reports that memory is short,
// or converts where the allocation had a fallback (each output then holds `expected`, and the
// console ends in `success`), and never ends in std::terminate. With `wholeCommandLine`, the run
// starts from the command line as main has it, so the reading of the arguments fails too.
void failEveryAllocation(const std::vector<const char*>& arguments,
                         const std::vector<std::filesystem::path>& outputs,
                         const std::string& expected, std::string_view success,
                         bool wholeCommandLine = false) {
  FixedConsole console;
  Run run{.console = console.console(), .files = io::systemFileSystem()};
  const int count = static_cast<int>(arguments.size());
  std::vector<std::string> words(arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  const auto runReelwright = [&](int argumentCount, const char* const* given) {
    return wholeCommandLine ? app::runCommandLine(run, argumentCount, argv.data())
                            : app::runReelwright(run, argumentCount, given);
  };
  std::size_t allocations = 0;
  {
    const testing::AllocationCounter counter;
    ASSERT_EQ(runReelwright(count, arguments.data()), 0);
    allocations = counter.count();
  }
  ASSERT_GT(allocations, 10u);
  for (std::size_t failing = 1; failing <= 2 * allocations; ++failing) {
    // Each allocation alone, then each with every one after it: memory that stays short.
    const bool everyLater = failing > allocations;
    const std::size_t first = everyLater ? failing - allocations : failing;
    SCOPED_TRACE(::testing::Message() << "allocation " << first << " of " << allocations
                                      << (everyLater ? " and every later one" : ""));
    for (const auto& output : outputs) std::filesystem::remove(output);
    console.clear();
    int status = 0;
    {
      const testing::AllocationCounter counter(first, everyLater);
      status = runReelwright(count, arguments.data());
    }
    if (status == 0) {
      EXPECT_TRUE(console.text().ends_with(success)) << console.text();
      for (const auto& output : outputs) EXPECT_TRUE(contents(output) == expected);
    } else {
      // Said to be incomplete only when it was opened; else never created.
      const std::size_t at = console.text().find(kNotEnoughMemory);
      ASSERT_NE(at, std::string_view::npos) << console.text();
      const std::string_view after = console.text().substr(at + kNotEnoughMemory.size());
      const bool opened = after.starts_with(kIncomplete);
      EXPECT_TRUE(opened || after.starts_with("\n")) << console.text();
      if (!opened && outputs.size() == 1) {
        EXPECT_FALSE(std::filesystem::exists(outputs[0]));
      }
    }
  }
}

// Every allocation failed in turn (the paths, the file streams, the rings' bookkeeping, the
// threads), converting one movie into a named output and two movies dropped together.
TEST(RunReelwright, EveryFailedAllocationIsAnOutcome) {
  // No keyboard: the final wait returns at once.
  ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("reelwright-run-test-" + std::to_string(std::random_device()()));
  std::filesystem::create_directories(folder);
  std::string movie = "GameName Allocations\r\nMD5 d41d8cd98f00b204e9800998ecf8427e\r\n";
  while (movie.size() < 1'500'000) movie += "|.|...R...A|........|\r\n";  // reads on a thread
  const std::string expected = testing::translateBkm(movie).output;
  const std::string first = (folder / "first.bkm").string(),
                    second = (folder / "second.bkm").string();
  std::ofstream(first, std::ios::binary) << movie;
  std::ofstream(second, std::ios::binary) << movie;
  const std::string output = (folder / "out.fm2").string();
  {
    SCOPED_TRACE("one movie");
    failEveryAllocation({"reelwright", first.c_str(), output.c_str()}, {output}, expected,
                        "Output file written successfully.\n");
  }
  {
    SCOPED_TRACE("two movies dropped together");
    failEveryAllocation({"reelwright", first.c_str(), second.c_str()},
                        {first + ".fm2", second + ".fm2"}, expected, "Converted 2 of 2 movies.\n");
  }
  {
    SCOPED_TRACE("the command line read too");
    failEveryAllocation({"reelwright", first.c_str(), output.c_str()}, {output}, expected,
                        "Output file written successfully.\n", true);
  }
  {
    // The sync settings read and the log inflated: zlib's memory comes from operator new.
    SCOPED_TRACE("a BK2 movie");
    const std::filesystem::path fixtures = REELWRIGHT_TEST_FIXTURES;
    const std::string bk2 = (folder / "movie.bk2").string();
    std::filesystem::copy_file(fixtures / "bk2" / "two-pads.bk2", bk2);
    failEveryAllocation({"reelwright", bk2.c_str(), output.c_str()}, {output},
                        contents(fixtures / "bk2" / "two-pads.fm2"),
                        "Output file written successfully.\n");
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace reelwright::app
