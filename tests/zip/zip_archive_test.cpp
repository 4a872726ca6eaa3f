#include "zip/zip_archive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <span>
#include <sstream>
#include <string>

#include "io/random_access.h"
#include "support/inflate_choice.h"
#include "support/zip_builder.h"

namespace reelwright::zip {
namespace {

using testing::zipArchive;
using testing::ZipSpec;

// An archive's bytes in memory; its reads fail from read number `failingRead` on (0: never).
// When `held`, an entry is inflated where its bytes are, as from a small file read whole.
class MemoryFile final : public io::RandomAccess {
 public:
  explicit MemoryFile(std::string bytes, int failingRead = 0, bool held = false)
      : bytes_(std::move(bytes)), failingRead_(failingRead), held_(held) {}
  std::uint64_t size() const override { return bytes_.size(); }
  bool readAt(std::uint64_t offset, char* bytes, std::size_t size) override {
    if (failingRead_ != 0 && ++reads_ >= failingRead_) return false;
    if (offset > bytes_.size() || size > bytes_.size() - offset) return false;
    std::memcpy(bytes, bytes_.data() + offset, size);
    return true;
  }
  std::span<const char> heldAt(std::uint64_t offset, std::size_t size) const override {
    if (!held_ || offset > bytes_.size() || size > bytes_.size() - offset) return {};
    return std::span<const char>(bytes_).subspan(static_cast<std::size_t>(offset), size);
  }

 private:
  std::string bytes_;
  int failingRead_;
  bool held_;
  int reads_ = 0;
};

// The entry named `name` of the archive, read whole; its error, or none with `contents` set.
ZipError readEntry(const std::string& archiveBytes, const std::string& name, std::string& contents,
                   std::size_t limit = 1 << 20, bool held = false) {
  MemoryFile file(archiveBytes, 0, held);
  ZipArchive archive(file, testing::inflateChoice());
  if (archive.error() != ZipError::none) return archive.error();
  const ZipEntry* entry = archive.find(name);
  EXPECT_NE(entry, nullptr);
  return entry == nullptr ? ZipError::damaged : archive.readWhole(*entry, limit, contents);
}

// The byte at `at` from the end of the first directory entry's signature changed to `value`.
std::string patchedDirectory(std::string bytes, std::size_t at, char value) {
  bytes[bytes.find("PK\x01\x02") + at] = value;
  return bytes;
}

const std::string kLog = "[Input]\r\nLogKey:#Power|Reset|\r\n|..|\r\n[/Input]\r\n";

TEST(ZipArchive, ReadsStoredAndDeflatedEntries) {
  const std::string bytes = zipArchive(
      {{"Header.txt", "Platform NES\r\n"}, {"Input Log.txt", kLog, 8}, {"empty.txt", ""}});
  MemoryFile file(bytes);
  ZipArchive archive(file, testing::inflateChoice());
  ASSERT_EQ(archive.error(), ZipError::none);
  ASSERT_EQ(archive.entries().size(), 3u);
  EXPECT_EQ(archive.find("header.txt"), nullptr);  // names are matched exactly
  for (const auto& [name, contents] :
       {std::pair<std::string, std::string>{"Header.txt", "Platform NES\r\n"},
        {"Input Log.txt", kLog},
        {"empty.txt", ""}}) {
    SCOPED_TRACE(name);
    std::string read;
    ASSERT_EQ(archive.readWhole(*archive.find(name), 1 << 20, read), ZipError::none);
    EXPECT_EQ(read, contents);
  }
}

TEST(ZipArchive, RefusesWhatDoesNotReadBackAsWritten) {
  const std::string good = zipArchive({{"Input Log.txt", kLog, 8}});
  std::string wrongCrc = good;
  wrongCrc[wrongCrc.find("PK\x01\x02") + 16] ^= 0x01;
  std::string brokenStream = good;
  brokenStream[30 + 13 + 2] = '\xFF';  // inside the deflate stream, after the local header
  const std::string stored = zipArchive({{"Input Log.txt", kLog}});
  std::string storedSizes = stored;
  storedSizes[storedSizes.find("PK\x01\x02") + 20] = 1;  // compressed size 1, size the log's
  std::string farHeader = stored;
  farHeader[farHeader.find("PK\x01\x02") + 42] = 0x7F;  // a local header past the directory
  std::string badLocal = stored;
  badLocal[0] = 'X';  // the local header's signature
  struct Case {
    std::string name, bytes;
    ZipError expected;
  } cases[] = {
      {"a wrong CRC-32", wrongCrc, ZipError::damaged},
      {"a broken deflate stream", brokenStream, ZipError::damaged},
      {"a stream cut short", good.substr(0, 40) + good.substr(good.find("PK\x01\x02")),
       ZipError::damaged},
      {"a stored entry of two sizes", storedSizes, ZipError::damaged},
      // The directory's size of a deflated entry a byte short of what it inflates to, and a byte
      // past it.
      {"a deflated entry longer than its size",
       patchedDirectory(good, 24, static_cast<char>(kLog.size() - 1)), ZipError::damaged},
      {"a deflated entry shorter than its size",
       patchedDirectory(good, 24, static_cast<char>(kLog.size() + 1)), ZipError::damaged},
      {"a local header past the directory", farHeader, ZipError::damaged},
      {"a local header's signature", badLocal, ZipError::damaged},
      {"zip64 counts", patchedDirectory(good, 0, 'P').replace(good.size() - 12, 2, "\xFF\xFF"),
       ZipError::zip64},
      {"an encrypted entry", patchedDirectory(good, 8, 1), ZipError::encrypted},
      {"bzip2", patchedDirectory(good, 10, 12), ZipError::method},
      {"no end record", good.substr(0, good.size() - 22), ZipError::notZip},
      {"shorter than an end record", "PK\x03\x04", ZipError::notZip},
  };
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "inflated where held" : "read in pieces");
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      std::string contents;
      EXPECT_EQ(readEntry(c.bytes, "Input Log.txt", contents, 1 << 20, held), c.expected);
    }
    std::string contents;
    EXPECT_EQ(readEntry(good, "Input Log.txt", contents, 1 << 20, held), ZipError::none);
    EXPECT_EQ(contents, kLog);
  }
}

TEST(ZipArchive, LimitsAndReadErrors) {
  const std::string bytes = zipArchive({{"Comments.txt", std::string(100, 'c'), 8}});
  std::string contents;
  EXPECT_EQ(readEntry(bytes, "Comments.txt", contents, 99), ZipError::tooLarge);
  EXPECT_EQ(readEntry(bytes, "Comments.txt", contents, 100), ZipError::none);
  for (const int failing : {1, 2, 3, 4}) {
    SCOPED_TRACE(failing);
    MemoryFile file(bytes, failing);
    ZipArchive archive(file, testing::inflateChoice());
    ZipError error = archive.error();
    if (error == ZipError::none) {
      error = archive.readWhole(*archive.find("Comments.txt"), 1 << 20, contents);
    }
    EXPECT_EQ(error, ZipError::readFailed);
  }
}

// The end record is the last whose comment reaches the end of the file; a signature inside the
// comment is not one, and bytes after a comment that fits are ignored.
TEST(ZipArchive, FindsTheEndRecordPastACommentThatHoldsOne) {
  const std::string bytes = zipArchive({{"Header.txt", "Platform NES\r\n"}});
  const std::string comment = std::string("see PK\x05\x06", 8) + std::string(18, '\xFF');
  std::string commented = bytes;
  commented[commented.size() - 2] = static_cast<char>(comment.size());
  // A whole end record of no entries in the comment, followed by two more bytes: it fits, but
  // only the real one reaches the end exactly.
  const std::string fake = std::string("PK\x05\x06", 4) + std::string(18, '\0') + "zz";
  std::string fakeFits = bytes;
  fakeFits[fakeFits.size() - 2] = static_cast<char>(fake.size());
  for (const std::string& archiveBytes :
       {commented + comment, bytes + "trailing bytes", fakeFits + fake}) {
    std::string contents;
    EXPECT_EQ(readEntry(archiveBytes, "Header.txt", contents), ZipError::none);
    EXPECT_EQ(contents, "Platform NES\r\n");
  }
}

}  // namespace
}  // namespace reelwright::zip
