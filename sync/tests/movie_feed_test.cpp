// SPDX-License-Identifier: GPL-2.0-or-later
#include "sync/movie_feed.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/convert.h"
#include "io/file_system.h"

namespace reelwright::sync {
namespace {

// The bytes are appended before the end is tested, since the last read can bring some along with
// its end mark. A failure ends the text in the same way as the end does; the caller learns of it
// from the feed's close().
std::string readAll(io::Source& source) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const io::ReadResult got = source.read(buffer, sizeof buffer);
    text.append(buffer, got.size);
    if (got.ended || got.failed || got.size == 0) return text;
  }
}

// What the checker plays is byte for byte the FM2 reelwright writes, on every fixture it
// converts; a movie it refuses is refused with reelwright's message. Each is read twice, as
// --try reads it again, on a thread and without one.
TEST(MovieFeed, ConvertsAsReelwrightDoes) {
  std::vector<std::filesystem::path> movies;
  // The empty name stands for the fixtures folder itself. The iterator does not go into
  // subfolders, so bk2 has to be listed on its own.
  for (const char* folder : {"", "bk2"}) {
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(REELWRIGHT_TEST_FIXTURES) / folder)) {
      const auto extension = entry.path().extension();
      if (extension == ".bkm" || extension == ".bk2" || extension == ".tasproj") {
        movies.push_back(entry.path());
      }
    }
  }
  // With few or no movies found, the loop below would pass having compared next to nothing.
  ASSERT_GT(movies.size(), 20U);
  const std::string scratch = ::testing::TempDir() + "reelwright-sync-feed.fm2";
  for (const auto& movie : movies) {
    SCOPED_TRACE(movie.string());
    std::string consoleText;
    app::Console console(stdout, stdin);
    console.hold(consoleText);
    app::Run run{.console = console, .files = io::systemFileSystem()};
    // Removed before each movie, so that the text read back can't be what the previous movie left
    // there.
    std::filesystem::remove(scratch);
    std::vector<front::Rom> roms;
    front::Converted converted;
    app::convertFiles(run, movie.string(), scratch, roms, converted);
    std::ifstream written(scratch, std::ios::binary);
    std::stringstream expected;
    expected << written.rdbuf();

    std::string warnings;
    for (const bool threads : {true, false}) {
      // One feed serves both rounds, so the second open() has to start again from the first byte.
      ConvertingFeed feed(run.files, run.inflate, threads, movie.string(), roms, warnings);
      for (int time = 0; time < 2; ++time) {
        const std::string played = readAll(feed.open());
        if (converted.written()) {
          feed.close();
          EXPECT_EQ(played, expected.str());
        } else {
          // For a refused movie, open() and the reads still return normally; the refusal is
          // expected as an exception from close(), after the reading is done.
          try {
            feed.close();
            ADD_FAILURE() << "converted what reelwright refuses";
          } catch (const CheckFailed& failed) {
            EXPECT_EQ(failed.message, messageOf(converted));
          }
        }
      }
    }
    console.release();
  }
  std::filesystem::remove(scratch);
}

}  // namespace
}  // namespace reelwright::sync
