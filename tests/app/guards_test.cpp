#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/run.h"
#include "support/console_capture.h"
#include "support/memory_file_system.h"

namespace reelwright::app {
namespace {

using Kind = io::FileSystem::Kind;

constexpr std::string_view kBannerLines = "\n\n";  // the banner ends in an empty line
const std::string kMovie = "|.|...R...A|........|\r\n";
const std::string kFm2 = "version 3\r\nport0 1\r\nport1 1\r\n|0|R......A|........||\r\n";
const std::string kRom = [] {
  std::string rom = "NES\x1A\x01\x01";
  rom.resize(16 + 24 * 1024, '\x55');
  return rom;
}();

// The console after the banner of a run of `arguments` over `files`, and its exit status.
struct Ran {
  std::string console;
  int status;
};

Ran runOn(testing::MemoryFileSystem& files, std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "reelwright");
  testing::ConsoleCapture console;
  Run run{.console = console.console(), .files = files};
  const int status = runReelwright(run, static_cast<int>(arguments.size()), arguments.data());
  const std::string text = console.text();
  const std::size_t banner = text.find(kBannerLines);
  return {banner == std::string::npos ? text : text.substr(banner + kBannerLines.size()), status};
}

// The output is written only where nothing would be lost: not over the movie itself, nor over
// an existing file that is not empty and not an FM2, nor one whose first bytes can't be read;
// an earlier FM2, an empty file and a device are written; with no movie to convert, an output
// that did not exist is created empty and an existing one kept.
TEST(OutputGuards, WhatMayBeWritten) {
  const struct {
    std::string name, output;
    std::function<void(testing::MemoryFileSystem&)> before;
    std::string console;
    std::optional<std::string> after;  // the output's bytes afterwards, or none: not there
  } cases[] = {
      {"a new output", "out.fm2", [](auto&) {}, "Output file written successfully.\n", kFm2},
      {"an earlier FM2", "out.fm2", [](auto& fs) { fs.put("out.fm2", "version 3\r\nold\r\n"); },
       "Output file written successfully.\n", kFm2},
      {"an empty file", "out.fm2", [](auto& fs) { fs.put("out.fm2", ""); },
       "Output file written successfully.\n", kFm2},
      {"a device", "null", [](auto& fs) { fs.make("null", Kind::other); },
       "Output file written successfully.\n", kFm2},
      {"the movie by another name", "link.fm2", [](auto& fs) { fs.link("link.fm2", "in.bkm"); },
       "Error: The output file is the input file. Choose another output file.\n", kMovie},
      {"another file", "notes.txt", [](auto& fs) { fs.put("notes.txt", "notes"); },
       "Error: The output file exists and is not an FM2 movie. Choose another output file.\n",
       "notes"},
      {"a file that can't be read", "out.fm2",
       [](auto& fs) {
         fs.put("out.fm2", "secret");
         fs.unreadable("out.fm2");
       },
       "Error: The output file exists and can't be read to see whether it is an FM2 movie. "
       "Choose another output file.\n",
       "secret"},
      {"a folder", "folder", [](auto& fs) { fs.make("folder", Kind::directory); },
       "Error: Can't open output file.\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::MemoryFileSystem files;
    files.put("in.bkm", kMovie);
    c.before(files);
    const Ran ran = runOn(files, {"in.bkm", c.output.c_str()});
    EXPECT_EQ(ran.console, "Input file: in.bkm\nOutput file: " + c.output + "\n" + c.console);
    EXPECT_EQ(files.bytes("in.bkm"), kMovie);
    if (c.output != "folder") {
      EXPECT_EQ(files.bytes(c.output), *c.after);
    }
  }
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "no movie, an earlier FM2" : "no movie, no output");
    testing::MemoryFileSystem files;
    if (existing) files.put("out.fm2", kFm2);
    const Ran ran = runOn(files, {"gone.bkm", "out.fm2"});
    EXPECT_EQ(ran.console,
              "Input file: gone.bkm\nOutput file: out.fm2\nError: Can't open input file.\n");
    EXPECT_EQ(files.bytes("out.fm2"), existing ? kFm2 : "");
  }
}

// Which arguments are ROMs and which movies: of two or more, a file named as a ROM (readable or
// not) or holding one is a ROM, a zip named as a BK2 is a movie without being opened; the
// second an existing movie makes every argument a movie; a ROM that is not a regular file can't
// be opened.
TEST(RomsAndMovies, WhatEachArgumentIs) {
  const struct {
    std::string name;
    std::vector<const char*> arguments;
    std::function<void(testing::MemoryFileSystem&)> before;
    std::string console;
  } cases[] = {
      {"a ROM beside a movie",
       {"a.bkm", "game.nes"},
       [](auto&) {},
       "Input file: a.bkm\nOutput file: a.bkm.fm2\nROM file: game.nes\n"
       "Output file written successfully.\n"},
      {"a ROM by its bytes, whatever its name",
       {"a.bkm", "cart.bin"},
       [](auto& fs) { fs.put("cart.bin", kRom); },
       "Input file: a.bkm\nOutput file: a.bkm.fm2\nROM file: cart.bin\n"
       "Output file written successfully.\n"},
      {"a file named as a ROM that is gone",
       {"a.bkm", "gone.nes"},
       [](auto&) {},
       "ROM file: gone.nes\nError: Can't open ROM file.\n"},
      {"a ROM that is a named pipe",
       {"--rom", "pipe.nes", "a.bkm"},
       [](auto& fs) { fs.make("pipe.nes", Kind::other); },
       "ROM file: pipe.nes\nError: Can't open ROM file.\n"},
      {"two movies",
       {"a.bkm", "b.bkm"},
       [](auto& fs) { fs.put("b.bkm", kMovie); },
       "Input file: a.bkm\nOutput file: a.bkm.fm2\nOutput file written successfully.\n"
       "Input file: b.bkm\nOutput file: b.bkm.fm2\nOutput file written successfully.\n"
       "Converted 2 of 2 movies.\n"},
      {"a movie and an output",
       {"a.bkm", "out.fm2"},
       [](auto&) {},
       "Input file: a.bkm\nOutput file: out.fm2\nOutput file written successfully.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::MemoryFileSystem files;
    files.put("a.bkm", kMovie);
    files.put("game.nes", kRom);
    c.before(files);
    EXPECT_EQ(runOn(files, c.arguments).console, c.console);
  }
}

}  // namespace
}  // namespace reelwright::app
