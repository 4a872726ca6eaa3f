/*
 * Checks that ROM files are recognised and hashed alike whether plain, gzipped or zipped. A small
 * iNES image is built in memory, packed in several ways and opened as a MemoryFile, and each
 * packing must give the MD5 or the bytes of the plain image. The last test pairs isRomFile with
 * readRomFile on the same inputs, since a file can pass for a ROM and still fail to be read.
 */
#include "rom/rom_file.h"

#include <gtest/gtest.h>

#include <string>

#include "io/input_file.h"
#include "support/inflate_choice.h"
#include "support/zip_builder.h"

namespace reelwright::rom {
namespace {

using testing::ZipSpec;

// The header declares one 16 KiB PRG unit and one 8 KiB CHR unit, which the 24 KiB of data after
// the 16 header bytes fill exactly.
std::string image() {
  std::string rom = "NES\x1A\x01\x01";
  rom.resize(16, '\0');
  for (int i = 0; i < 24 * 1024; ++i) rom.push_back(static_cast<char>(i * 13));
  return rom;
}

std::string fceuxMd5Of(const std::string& file) {
  io::MemoryFile opened(file);
  RomHashes hashes;
  // EXPECT rather than ASSERT, because an ASSERT can't be used in a function that returns a value.
  // A failed read is reported here and the caller still gets whatever the hashes hold.
  EXPECT_EQ(readRomFile(opened, hashes, kEveryDigest, testing::inflateChoice()), RomError::none);
  return hashes.fceuxMd5;
}

// A ROM is read from a gzip file or a zip archive's first member named as a ROM, as from the
// image itself, with the same checksum.
TEST(RomFile, PackedAsTheEmulatorsLoadIt) {
  const std::string plain = fceuxMd5Of(image());
  // The raw MD5 has 16 bytes. Without this check, reads that all failed could compare equal as
  // empty strings.
  ASSERT_EQ(plain.size(), 16U);
  // Adding 16 to the window bits is how zlib is asked for a gzip wrapper instead of its own.
  EXPECT_EQ(fceuxMd5Of(testing::deflated(image(), MAX_WBITS + 16)), plain);
  // The text is passed over, the capital ".NES" counts as a ROM's name, and the second ROM, four
  // bytes long, would give another result if it were chosen.
  EXPECT_EQ(fceuxMd5Of(testing::zipArchive(
                {{"readme.txt", "hello"}, {"Game (U).NES", image(), 8}, {"other.nes", "NES\x1A"}})),
            plain);
}

// The image an emulator is given is the same bytes whatever the packing; a file holding none
// is refused as readRomFile refuses it.
TEST(RomFile, ImageBytesAsTheEmulatorsLoadThem) {
  for (const std::string& file :
       {image(), testing::deflated(image(), MAX_WBITS + 16),
        testing::zipArchive({{"readme.txt", "hello"}, {"Game (U).NES", image(), 8}})}) {
    io::MemoryFile opened(file);
    std::string read;
    EXPECT_EQ(readRomImage(opened, read, testing::inflateChoice()), RomError::none);
    EXPECT_EQ(read, image());
  }
  std::string read;
  const std::string notes = "not a ROM";
  io::MemoryFile text(notes);
  EXPECT_EQ(readRomImage(text, read), RomError::notImage);
  // The member holds a good image, so only its name can be the reason for the refusal.
  const std::string tune = testing::zipArchive({{"tune.nsf", image()}});
  io::MemoryFile music(tune);
  EXPECT_EQ(readRomImage(music, read), RomError::notImage);
}

// A gzip file of several members (what `cat a.gz b.gz` makes) is read through all of them, as
// zlib's gzread reads it for FCEUX; bytes after the last that begin no member are ignored.
TEST(RomFile, EveryMemberOfAGzipFile) {
  const std::string plain = fceuxMd5Of(image());
  const std::string rom = image();
  // The cuts fall inside the "NES" mark, right after the 16-byte header, and within the data.
  for (const std::size_t cut : {std::size_t{1}, std::size_t{16}, std::size_t{5000}}) {
    SCOPED_TRACE(cut);
    const std::string members = testing::deflated(rom.substr(0, cut), MAX_WBITS + 16) +
                                testing::deflated(rom.substr(cut), MAX_WBITS + 16);
    EXPECT_EQ(fceuxMd5Of(members), plain);
    EXPECT_EQ(fceuxMd5Of(members + "trailing bytes"), plain);
  }
  // The middle member unpacks to nothing, which must not be taken for the end of the file.
  const std::string three = testing::deflated(rom.substr(0, 10), MAX_WBITS + 16) +
                            testing::deflated("", MAX_WBITS + 16) +
                            testing::deflated(rom.substr(10), MAX_WBITS + 16);
  EXPECT_EQ(fceuxMd5Of(three), plain);
}

// The two expectations are separate: a zip with a member called game.nes passes isRomFile even if
// it holds text, and a gzip cut after 200 bytes passes too, though reading either one fails.
TEST(RomFile, WhichFilesAreRoms) {
  const struct {
    std::string name, file;
    bool rom;
    RomError read;
  } cases[] = {
      {"image", image(), true, RomError::none},
      {"gzip of an image", testing::deflated(image(), MAX_WBITS + 16), true, RomError::none},
      {"zip of an image", testing::zipArchive({{"game.nes", image()}}), true, RomError::none},
      {"zip whose first ROM is music", testing::zipArchive({{"a.nsf", "NESM"}, {"b.nes", image()}}),
       false, RomError::notImage},
      {"zip named as a ROM, holding none", testing::zipArchive({{"game.nes", "text"}}), true,
       RomError::notImage},
      {"a BK2 movie", testing::zipArchive({{"Header.txt", "Platform NES"}, {"Input Log.txt", ""}}),
       false, RomError::notImage},
      {"a BKM movie", "MovieVersion BizHawk v0.0.1\n", false, RomError::notImage},
      {"gzip of a text", testing::deflated("some text here, long enough", MAX_WBITS + 16), false,
       RomError::notImage},
      {"gzip cut short", testing::deflated(image(), MAX_WBITS + 16).substr(0, 200), true,
       RomError::readFailed},
      {"gzip of two members, the second cut short",
       testing::deflated(image().substr(0, 100), MAX_WBITS + 16) +
           testing::deflated(image().substr(100), MAX_WBITS + 16).substr(0, 100),
       true, RomError::readFailed},
      {"zip cut short in its directory",
       testing::zipArchive({{"game.nes", image()}}).substr(0, image().size() + 60), false,
       RomError::readFailed},
      {"zip member damaged",
       [] {
         std::string zip = testing::zipArchive({{"game.nes", image()}});
         // Flipping one bit leaves the archive's names readable, so it still counts as a ROM file,
         // but reading the member must report the damage.
         zip[1000] = static_cast<char>(zip[1000] ^ 1);
         return zip;
       }(),
       true, RomError::readFailed},
  };
  for (const auto& test : cases) {
    io::MemoryFile opened(test.file);
    EXPECT_EQ(isRomFile(opened, testing::inflateChoice()), test.rom) << test.name;
    // A second file is opened so that what isRomFile has read of the first can't affect
    // readRomFile.
    io::MemoryFile again(test.file);
    RomHashes hashes;
    EXPECT_EQ(readRomFile(again, hashes, kEveryDigest, testing::inflateChoice()), test.read)
        << test.name;
  }
}

}  // namespace
}  // namespace reelwright::rom
