/*
 * Checks the hashes of ROM images against bytes laid out by hand. Small builders make iNES, NES
 * 2.0, UNIF and FDS images, StringBytes serves them to hashRomImage and addDigests, and digestOf
 * hashes the expected layout for comparison. StringBytes also counts its restarts, which shows how
 * many passes over an image were made. The remaining tests cover looking a digest up as hex,
 * adding digests later and refusing bad images.
 */
#include "rom/rom_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "rom/digest.h"
#include "text/checksum.h"

namespace reelwright::rom {
namespace {

constexpr std::size_t kKiB = 1024;
// Bytes in one FDS disk side. The disk cases expect whole sides: a short one is filled with zeros,
// and a part beyond the last whole side is dropped.
constexpr std::size_t kSide = 65500;

// An image's bytes in memory.
class StringBytes final : public RomBytes {
 public:
  explicit StringBytes(std::string bytes) : bytes_(std::move(bytes)) {}
  bool restart() override {
    // Counted so that a test can tell how often the image was read from its start.
    ++restarts;
    next_ = 0;
    return true;
  }
  io::ReadResult read(char* bytes, std::size_t size) override {
    // next_ never passes the size, so the subtraction can't wrap. At the end it gives 0, and the
    // read returns no bytes.
    const std::size_t count = std::min(size, bytes_.size() - next_);
    std::copy_n(bytes_.data() + next_, count, bytes);
    next_ += count;
    // The end is reported along with the last bytes, not by a further empty read: 16 bytes read 10
    // at a time give 10, then 6 with `ended` set. An empty image ends at its first read.
    return {.size = count, .ended = next_ == bytes_.size()};
  }
  int restarts = 0;

 private:
  std::string bytes_;
  std::size_t next_ = 0;
};

// Gives the digest as raw bytes, 16 for MD5 and 20 for SHA-1, not as hex.
std::string digestOf(Algorithm algorithm, std::string_view bytes) {
  Digest digest(algorithm);
  digest.add(bytes);
  return digest.finish();
}

// `size` bytes that differ from those of another `seed`.
std::string data(std::size_t size, int seed) {
  std::string bytes(size, '\0');
  // i * 31 alone would repeat every 256 bytes in a char. The i / 251 term shifts the pattern, so
  // data read from an offset wrong by 256 still changes the digest.
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>((i * 31 + i / 251) ^ static_cast<std::size_t>(seed));
  return bytes;
}
// FF fills what PRG and CHR lack in the expected layouts; zeros fill disk sides.
std::string ff(std::size_t size) { return std::string(size, '\xFF'); }
std::string zeros(std::size_t size) { return std::string(size, '\0'); }

// An iNES header: "NES" 1A, then bytes 4 on.
std::string ines(std::vector<int> from4) {
  std::string header = "NES\x1A";
  // Element k becomes header byte 4 + k, so {3, 1, 0x50, 0x30} sets the PRG and CHR sizes in bytes
  // 4 and 5 and the mapper's digits in bytes 6 and 7. Bytes not given are 0, and at most 12 fit.
  for (const int byte : from4) header.push_back(static_cast<char>(byte));
  header.resize(16, '\0');
  return header;
}

std::string le32(std::uint32_t value) {
  std::string bytes;
  // Lowest byte first: 204 becomes CC 00 00 00.
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return bytes;
}
// 4 + 4 + 24 makes the 32 bytes that come before the first chunk.
std::string unifHeader() { return "UNIF" + le32(7) + zeros(24); }
std::string chunk(std::string_view name, const std::string& bytes) {
  // The length counts the data alone, without the 8 bytes of name and length.
  return std::string(name) + le32(static_cast<std::uint32_t>(bytes.size())) + bytes;
}

std::string fdsDisk(std::size_t size) {
  // The mark is what tells a disk without an FDS header. The resize cuts the 15 bytes it adds,
  // leaving exactly `size`.
  std::string disk = "\x01*NINTENDO-HVC*" + data(size, 9);
  disk.resize(size);
  return disk;
}

struct ImageCase {
  std::string name;
  std::string image;
  std::string hashed;  // the bytes FCEUX hashes, worked out from its rule
};

// Each image's FCEUX MD5 is the MD5 of the PRG and CHR data as FCEUX's loader lays them out.
TEST(RomImage, FceuxChecksum) {
  // Each part has its own seed, so parts swapped or read from the wrong place change the MD5.
  const std::string prg32 = data(32 * kKiB, 1), chr8 = data(8 * kKiB, 2);
  const std::string trainer = data(512, 3), prg48 = data(48 * kKiB, 4);
  // 12 KiB is 3 * 2^12, which NES 2.0 writes as exponent 12 and multiplier bits 1: (12 << 2) | 1.
  const std::string nes2Chr = data(12 * kKiB, 5), misc = data(100, 6);
  // UNIF chunks are filled up to a power of two: 700 to 2048, 3000 to 4096 and 5000 to 8192. They
  // are hashed by kind and number, not file order, and the later of two PRG0 chunks counts.
  const std::string unifChr = data(5000, 7), unifPrg1 = data(3000, 8), unifPrg0 = data(700, 10);
  const std::string twoSides = data(2 * kSide, 11);
  // With 3 PRG units, 48 KiB is rounded to 64 KiB, so the PRG read also swallows the 8 KiB of CHR
  // and the 100 bytes after it. FF fills the rest, and nothing is left for CHR, which becomes 8
  // KiB of FF. The mappers excepted read 48 KiB, fill 16 KiB and then find their CHR. A mapper's
  // low digit is in the high half of byte 6, its next in that of byte 7: 0x50 and 0x30 make 35
  // hex, which is 53.
  const ImageCase cases[] = {
      {"iNES 1", ines({2, 1}) + prg32 + chr8 + misc, prg32 + chr8},
      {"iNES 1 with a trainer", ines({2, 1, 0x04}) + trainer + prg32 + chr8, prg32 + chr8},
      {"CHR RAM", ines({2, 0}) + prg32, prg32},
      {"PRG size byte 0 reads 4 MiB", ines({0, 0}) + prg32, prg32 + ff(4096 * kKiB - prg32.size())},
      {"DiskDude! in the unused bytes",
       ines({2, 1, 0x00, 'D', 'i', 's', 'k', 'D', 'u', 'd', 'e', '!'}) + prg32 + chr8,
       prg32 + chr8},
      {"PRG not a power of two: the rounded size is read", ines({3, 1}) + prg48 + chr8 + misc,
       prg48 + chr8 + misc + ff(64 * kKiB - 56 * kKiB - misc.size()) + ff(8 * kKiB)},
      {"mapper 53 reads only the declared PRG", ines({3, 1, 0x50, 0x30}) + prg48 + chr8,
       prg48 + ff(16 * kKiB) + chr8},
      {"mapper 198 (C6 hex) too", ines({3, 1, 0x60, 0xC0}) + prg48 + chr8,
       prg48 + ff(16 * kKiB) + chr8},
      {"mapper 228 (E4 hex) too", ines({3, 1, 0x40, 0xE0}) + prg48 + chr8,
       prg48 + ff(16 * kKiB) + chr8},
      {"mapper 547 (223 hex), NES 2.0's high bits", ines({3, 1, 0x30, 0x28, 0x02}) + prg48 + chr8,
       prg48 + ff(16 * kKiB) + chr8},
      {"mapper 35 (23 hex) without NES 2.0: the rounded PRG is read",
       ines({3, 1, 0x30, 0x20, 0x02}) + prg48 + chr8 + misc,
       prg48 + chr8 + misc + ff(64 * kKiB - 56 * kKiB - misc.size()) + ff(8 * kKiB)},
      {"NES 2.0 sizes with their high bits", ines({2, 1, 0x00, 0x08, 0x00, 0x10}) + prg32 + chr8,
       prg32 + chr8 + ff(4096 * kKiB - chr8.size())},
      {"NES 2.0 exponent notation, CHR not rounded",
       ines({(14 << 2) | 1, (12 << 2) | 1, 0x00, 0x08, 0x00, 0xFF}) + prg48 + ff(16 * kKiB) +
           nes2Chr,
       prg48 + ff(16 * kKiB) + nes2Chr},
      {"file shorter than its header declares", ines({2, 1}) + prg32.substr(0, 20 * kKiB),
       prg32.substr(0, 20 * kKiB) + ff(12 * kKiB) + ff(8 * kKiB)},
      {"UNIF chunks out of order, of sizes not a power of two",
       // The first chunk ends 3 bytes before the image's first 64 KiB: the next one's name and
       // length are read in two pieces.
       unifHeader() + chunk("READ", data(64 * kKiB - 32 - 8 - 3, 13)) + chunk("CHR0", unifChr) +
           chunk("PRG1", unifPrg1) + chunk("PRG0", data(1000, 12)) + chunk("PRG0", unifPrg0),
       unifPrg0 + ff(2048 - 700) + unifPrg1 + ff(4096 - 3000) + unifChr + ff(8192 - 5000)},
      {"UNIF whose last chunk, after its ROM data, is cut short: passed over as FCEUX seeks",
       unifHeader() + chunk("PRG0", unifPrg0) + "DINF" + le32(204) + data(50, 3),
       unifPrg0 + ff(2048 - 700)},
      {"FDS with its header, one side of two", "FDS\x1A\x01" + zeros(11) + twoSides,
       twoSides.substr(0, kSide)},
      {"FDS with its header, two sides", "FDS\x1A\x02" + zeros(11) + twoSides, twoSides},
      {"FDS with its header, cut short", "FDS\x1A\x02" + zeros(11) + twoSides.substr(0, 70000),
       twoSides.substr(0, 70000) + zeros(2 * kSide - 70000)},
      {"FDS without a header, two sides and a part", fdsDisk(2 * kSide + 100),
       fdsDisk(2 * kSide + 100).substr(0, 2 * kSide)},
      {"FDS without a header, cut short", fdsDisk(1000), fdsDisk(1000) + zeros(kSide - 1000)},
  };
  for (const ImageCase& test : cases) {
    StringBytes bytes(test.image);
    RomHashes hashes;
    // ASSERT ends the whole test here, since after a failure there is no MD5 worth comparing.
    ASSERT_EQ(hashRomImage(bytes, hashes), RomError::none) << test.name;
    EXPECT_EQ(hashes.fceuxMd5, digestOf(Algorithm::md5, test.hashed)) << test.name;
  }
}

// The header declares 16 KiB and 8 KiB, the body's exact size, so the body is the image less its
// 16 header bytes.
TEST(RomImage, KnownByTheDigestsOfTheFileWithAndWithoutItsHeader) {
  const std::string body = data(16 * kKiB, 1) + data(8 * kKiB, 2);
  const std::string image = ines({1, 1}) + body;
  StringBytes bytes(image);
  RomHashes hashes;
  ASSERT_EQ(hashRomImage(bytes, hashes), RomError::none);
  EXPECT_EQ(bytes.restarts, 2);  // the first bytes, then the image once
  for (const std::string_view whole : {std::string_view(image), std::string_view(body)}) {
    for (const Algorithm algorithm : {Algorithm::md5, Algorithm::sha1}) {
      const std::string digest = digestOf(algorithm, whole);
      std::string hex;
      for (const char c : digest) {
        const char* const digits = "0123456789ABCDEF";
        // The cast keeps a byte of 80 hex or more from becoming a negative index where char is
        // signed. AF hex gives 'A', then 'F'.
        hex += digits[static_cast<unsigned char>(c) >> 4];
        hex += digits[c & 15];
      }
      EXPECT_TRUE(isKnownBy(hashes, hex));
      // The same digest is tried again in small letters, as either case must match.
      std::transform(hex.begin(), hex.end(), hex.begin(), ::tolower);
      EXPECT_TRUE(isKnownBy(hashes, hex));
    }
  }
  // Well-formed hex of an MD5's length that matches no digest, then text that is no digest at all.
  EXPECT_FALSE(isKnownBy(hashes, "00112233445566778899aabbccddeeff"));
  EXPECT_FALSE(isKnownBy(hashes, ""));
  EXPECT_FALSE(isKnownBy(hashes, "not hex"));
}

// Only the digests asked for are computed, FCEUX's MD5 always; the others are added later, with
// one more read of the image and FCEUX's MD5 not computed again.
TEST(RomImage, DigestsOfTheKindsAskedFor) {
  const std::string body = data(40 * kKiB, 5), image = ines({2, 1}) + body;
  StringBytes bytes(image);
  RomHashes hashes;
  ASSERT_EQ(hashRomImage(bytes, hashes, 0), RomError::none);
  // With no kinds asked for, FCEUX's MD5 is the one entry.
  EXPECT_EQ(hashes.digests, std::vector<std::string>{hashes.fceuxMd5});
  const std::string sha1 = digestOf(Algorithm::sha1, image);
  const auto hex = [](const std::string& digest) {
    std::string text;
    for (const char c : digest) {
      text += "0123456789abcdef"[static_cast<unsigned char>(c) >> 4];
      text += "0123456789abcdef"[c & 15];
    }
    return text;
  };
  // The kind is found from the text itself, so a caller can learn which digests to add before
  // looking again.
  EXPECT_EQ(digestKindOf(hex(sha1)), kSha1Digests);
  EXPECT_FALSE(isKnownBy(hashes, hex(sha1)));
  // Kept so that the passes of addDigests are counted apart from those of hashRomImage.
  const int restarts = bytes.restarts;
  ASSERT_EQ(addDigests(bytes, hashes, kSha1Digests), RomError::none);
  EXPECT_EQ(bytes.restarts, restarts + 2);  // the first bytes, then the image once
  EXPECT_TRUE(isKnownBy(hashes, hex(sha1)));
  EXPECT_TRUE(isKnownBy(hashes, hex(digestOf(Algorithm::sha1, body))));
  // Adding the SHA-1 digests must not bring in the file's MD5, which was not asked for.
  EXPECT_FALSE(isKnownBy(hashes, hex(digestOf(Algorithm::md5, image))));
  ASSERT_EQ(addDigests(bytes, hashes, kEveryDigest), RomError::none);
  EXPECT_TRUE(isKnownBy(hashes, hex(digestOf(Algorithm::md5, image))));
  EXPECT_EQ(hashes.imageMd5, digestOf(Algorithm::md5, image));
  // FCEUX's MD5, and the MD5 and SHA-1 of the file with and without its header. The SHA-1 pair
  // added before is not added twice.
  EXPECT_EQ(hashes.digests.size(), 5u);
}

TEST(RomImage, RefusesWhatFceuxWouldNotLoad) {
  // The 64 MiB case declares EFF hex PRG units, 3839 * 16 KiB, just under 60 MiB. Rounded up, that
  // is 64 MiB, and the 8 KiB of CHR goes over. The exponent case asks for 2^63 bytes. A PRG0 chunk
  // with 50 of its 100 bytes is refused, unlike the cut DINF chunk above, and the G in PRGG is no
  // hex digit.
  const struct {
    std::string name, image;
  } cases[] = {
      {"not an image", "Hello, this is a text file."},
      {"empty", ""},
      {"shorter than its header", "NES\x1A\x02\x01"},
      {"more than 64 MiB declared", ines({0xFF, 0x01, 0x00, 0x08, 0x00, 0x0E})},
      {"an exponent beyond any size", ines({0xFC, 0x00, 0x00, 0x08, 0x00, 0xFF})},
      {"UNIF shorter than its header", "UNIF" + zeros(20)},
      {"UNIF chunk cut short", unifHeader() + "PRG0" + le32(100) + data(50, 1)},
      {"UNIF chunk length cut short", unifHeader() + "PRG0" + le32(100).substr(0, 2)},
      {"UNIF chunk misnumbered", unifHeader() + chunk("PRGG", data(100, 1))},
  };
  for (const auto& test : cases) {
    StringBytes bytes(test.image);
    RomHashes hashes;
    EXPECT_EQ(hashRomImage(bytes, hashes), RomError::notImage) << test.name;
  }
}

}  // namespace
}  // namespace reelwright::rom
