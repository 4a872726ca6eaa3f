#include "front/convert_movie.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "front/messages.h"
#include "io/input_file.h"
#include "rom/digest.h"
#include "rom/rom_file.h"
#include "text/checksum.h"

namespace reelwright::front {
namespace {

// An output that records whether it was opened, and what was written to it.
class RecordedOutput final : public Output, public io::Sink {
 public:
  io::Sink* open() override {
    opened = true;
    return this;
  }
  bool close() override { return true; }
  bool write(const char* bytes, std::size_t size) override {
    written.append(bytes, size);
    return true;
  }
  bool opened = false;
  std::string written;
};

struct Converting {
  Converted converted;
  std::string console;  // the console's text, the outcome's message last
  RecordedOutput output;
};

void convert(const std::string& movie, const std::string& name, std::vector<Rom>& roms,
             Converting& run) {
  io::MemoryFile file(movie);
  std::ostringstream console;
  io::StreamSink sink(console);
  convertMovie(
      {.file = file, .path = name, .regularFile = true, .size = movie.size()}, roms,
      {.console = sink,
       .echoRomPath =
           [&](const std::string& path) { io::writeText(sink, "ROM file: " + path + "\n"); }},
      run.output, {.shape = {{.threaded = false}}}, run.converted);
  printMessage(sink, run.converted);
  run.console = console.str();
}

std::string image(int seed) {
  std::string rom = "NES\x1A\x01\x01";
  rom.resize(16, '\0');
  for (int i = 0; i < 24 * 1024; ++i) rom.push_back(static_cast<char>(i * 7 + seed));
  return rom;
}

std::string sha1Of(const std::string& bytes) {
  rom::Digest digest(rom::Algorithm::sha1);
  digest.add(bytes);
  return digest.finish();
}

std::string hexOf(const std::string& bytes) {
  std::string hex;
  for (const char c : bytes) {
    hex += "0123456789ABCDEF"[static_cast<unsigned char>(c) >> 4];
    hex += "0123456789ABCDEF"[c & 15];
  }
  return hex;
}

// A ROM read as the console reads one, counting each time its file is read again for digests.
Rom romOf(const std::string& bytes, const std::string& path, int& readsAgain) {
  io::MemoryFile file(bytes);
  Rom rom{.path = path,
          .hashes = {},
          .readDigests = [&bytes, &readsAgain](unsigned kinds, rom::RomHashes& hashes) {
            ++readsAgain;
            io::MemoryFile again(bytes);
            return rom::readMoreDigests(again, hashes, kinds);
          }};
  EXPECT_EQ(rom::readRomFile(file, rom.hashes, 0), rom::RomError::none);
  return rom;
}

// The output is opened only for a movie that will be converted: a refused movie and a ROM
// image given as the movie leave it as it was.
TEST(ConvertMovie, OutputOpenedOnlyForAMovieToConvert) {
  std::vector<Rom> none;
  const struct {
    std::string name, movie, path, console;
    bool opened;
  } cases[] = {
      {"a BKM", "|.|........|\r\n", "a.bkm", "Output file written successfully.\n", true},
      {"a movie of another system", "Platform SNES\r\n", "a.bkm",
       "Error: Only NES movies can be converted; this movie is for another system.\n", true},
      {"not a zip archive, named as a BK2", "text", "a.bk2",
       "Error: The BK2 movie is damaged: it is not a zip archive.\n", false},
      {"a ROM image", image(1), "game.bkm",
       "Error: The input file is an NES ROM image, not a movie.\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Converting run;
    convert(c.movie, c.path, none, run);
    EXPECT_EQ(run.console, c.console);
    EXPECT_EQ(run.output.opened, c.opened);
  }
}

// The ROM a movie is played with: its path before the warnings found while the movie was
// prepared, its checksum in the FM2. Its SHA-1s are read only for a movie that names it by a
// SHA1, and once; a ROM given twice is one ROM.
TEST(ConvertMovie, TheRomItIsPlayedWith) {
  const std::string game = image(1), other = image(2);
  int readsAgain = 0;
  std::vector<Rom> roms;
  addRom(roms, romOf(game, "game.nes", readsAgain));
  addRom(roms, romOf(game, "copy.nes", readsAgain));
  EXPECT_EQ(roms.size(), 1u);
  const int afterAdding = readsAgain;  // the MD5 of each image, to tell they are the same
  const std::string bySha1 = "SHA1 " + hexOf(sha1Of(game)) + "\r\nMD5 0\r\n|.|........|\r\n";
  Converting run;
  convert(bySha1, "a.bkm", roms, run);
  EXPECT_EQ(run.console,
            "ROM file: game.nes\nWarning: Hex string can't have an odd length.\n"
            "Output file written successfully.\n");
  EXPECT_EQ(readsAgain, afterAdding + 1);
  Converting again;
  convert(bySha1, "b.bkm", roms, again);
  EXPECT_EQ(readsAgain, afterAdding + 1);
  const std::string& md5 = roms[0].hashes.fceuxMd5;
  const std::string checksum =
      "romChecksum base64:" +
      text::base64Encode(reinterpret_cast<const unsigned char*>(md5.data()), md5.size());
  EXPECT_NE(run.output.written.find(checksum), std::string::npos) << run.output.written;

  addRom(roms, romOf(other, "other.nes", readsAgain));
  Converting naming;
  convert(bySha1, "c.bkm", roms, naming);
  EXPECT_EQ(naming.console.substr(0, naming.console.find('\n')), "ROM file: game.nes");
  Converting unnamed;
  convert("SHA1 " + std::string(40, '0') + "\r\n|.|........|\r\n", "d.bkm", roms, unnamed);
  EXPECT_EQ(unnamed.console,
            "Warning: None of the ROM files is the one the movie was recorded with.\n"
            "Output file written successfully.\n");
}

}  // namespace
}  // namespace reelwright::front
