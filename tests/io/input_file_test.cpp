#include "io/input_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "io/file_system.h"
#include "io/random_access.h"
#include "io/system_file.h"

namespace reelwright::io {
namespace {

// Reads `source` to its end in reads of `piece` bytes; "!" for a failed read.
std::string readAll(Source& source, std::size_t piece) {
  std::string bytes;
  std::vector<char> buffer(piece);
  for (;;) {
    const ReadResult got = source.read(buffer.data(), buffer.size());
    if (got.failed) return bytes + "!";
    bytes.append(buffer.data(), got.size);
    if (got.ended || got.size == 0) return bytes;
  }
}

std::string text(std::size_t size) {
  std::string bytes;
  for (std::size_t i = 0; i < size; ++i) bytes.push_back(static_cast<char>('a' + i % 26));
  return bytes;
}

// The first bytes read to tell the format, then the rest: the same bytes in order whatever the
// pieces, from memory and from a file.
TEST(InputFile, TakenBytesThenTheRest) {
  const std::string bytes = text(1000);
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "input_file_test";
  std::ofstream(path, std::ios::binary) << bytes;
  for (const std::size_t taken : {std::size_t{0}, std::size_t{1}, std::size_t{2}}) {
    for (const std::size_t piece : std::vector<std::size_t>{1, 2, 3, 999, 1000, 4096}) {
      MemoryFile memory(bytes);
      SystemInputFile system(path);
      ASSERT_TRUE(system.opened());
      for (InputFile* file : {static_cast<InputFile*>(&memory), static_cast<InputFile*>(&system)}) {
        char start[2] = {};
        ASSERT_EQ(file->read(start, taken).size, taken);
        AfterTaken after(std::string_view(start, taken), *file);
        EXPECT_EQ(readAll(after, piece), bytes) << taken << " taken, pieces of " << piece;
        // Read again from where the taken bytes end, as a BKM is after its ROM's hash is found.
        ASSERT_TRUE(file->seek(taken));
        AfterTaken again(std::string_view(start, taken), *file);
        EXPECT_EQ(readAll(again, piece), bytes);
      }
    }
  }
  std::filesystem::remove(path);
}

TEST(InputFile, ReadsAtOffsets) {
  const std::string bytes = text(100);
  MemoryFile file(bytes);
  char got[10] = {};
  EXPECT_TRUE(file.readAt(90, got, 10));
  EXPECT_EQ(std::string(got, 10), bytes.substr(90));
  EXPECT_TRUE(file.readAt(100, got, 0));
  EXPECT_FALSE(file.readAt(91, got, 10));
  EXPECT_FALSE(file.readAt(101, got, 0));
  EXPECT_TRUE(file.heldAt(95, 6).empty());
  EXPECT_FALSE(file.seek(101));
}

// A file that counts its reads, held in memory by no one.
class CountedFile final : public RandomAccess {
 public:
  explicit CountedFile(std::string bytes, bool failing = false)
      : bytes_(std::move(bytes)), failing_(failing) {}
  std::uint64_t size() const override { return bytes_.size(); }
  bool readAt(std::uint64_t offset, char* bytes, std::size_t size) override {
    ++reads;
    if (failing_ || offset + size > bytes_.size()) return false;
    bytes_.copy(bytes, size, static_cast<std::size_t>(offset));
    return true;
  }
  int reads = 0;

 private:
  std::string bytes_;
  bool failing_;
};

TEST(WholeWhenSmall, ASmallFileIsReadOnce) {
  const struct {
    std::size_t size;
    bool failing;
    int readsAtStart;
    bool held;
  } cases[] = {
      {1000, false, 1, true},
      {kWholeFileBytes, false, 1, true},
      {kWholeFileBytes + 1, false, 0, false},  // read where asked
      {1000, true, 1, false},                  // a failed read fails every read
  };
  for (const auto& c : cases) {
    const std::string bytes = text(c.size);
    CountedFile file(bytes, c.failing);
    WholeWhenSmall whole(file);
    EXPECT_EQ(file.reads, c.readsAtStart) << c.size;
    char got[4] = {};
    EXPECT_EQ(whole.readAt(c.size - 4, got, 4), !c.failing) << c.size;
    if (!c.failing) {
      EXPECT_EQ(std::string(got, 4), bytes.substr(c.size - 4));
    }
    EXPECT_FALSE(whole.readAt(c.size - 3, got, 4));
    EXPECT_EQ(!whole.heldAt(0, c.size).empty(), c.held) << c.size;
  }
  // Bytes in memory already are used where they are, not read again.
  const std::string bytes = text(1000);
  MemoryFile memory(bytes);
  WholeWhenSmall whole(memory);
  EXPECT_EQ(whole.heldAt(10, 5).data(), bytes.data() + 10);
}

// A pipe is read in order only: it has no size, no offsets and no way back.
TEST(SystemInputFile, APipeIsReadInOrder) {
  int ends[2] = {};
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(write(ends[1], "abc", 3), 3);
  close(ends[1]);
  SystemInputFile file("/dev/fd/" + std::to_string(ends[0]));
  close(ends[0]);
  ASSERT_TRUE(file.opened());
  EXPECT_FALSE(file.regularFile());
  EXPECT_EQ(file.size(), 0U);
  char got[3] = {};
  EXPECT_FALSE(file.readAt(0, got, 1));
  EXPECT_EQ(readAll(file, 2), "abc");
  EXPECT_FALSE(file.seek(0));
}

TEST(SystemInputFile, WhatCantBeOpened) {
  SystemInputFile missing(std::filesystem::temp_directory_path() / "no such movie here");
  EXPECT_FALSE(missing.opened());
  EXPECT_FALSE(missing.outOfMemory());
  SystemOutputFile folder;
  EXPECT_FALSE(folder.open(std::filesystem::temp_directory_path()));
  EXPECT_FALSE(folder.write("a", 1));
}

// Movies dropped together are converted at once only when no two of them and their outputs are
// one file: written alike (after "./" and ".."), by a link, or a device; files of one size that
// are not one file, and outputs not made yet, share nothing.
TEST(SystemFileSystem, PathsThatShareAFile) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("share_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder / "sub");
  for (const char* name : {"a.bkm", "b.bkm", "sub/c.bkm"}) {
    std::ofstream(folder / name, std::ios::binary) << "same size";
  }
  std::filesystem::create_symlink(folder / "a.bkm", folder / "link.bkm");
  std::filesystem::create_hard_link(folder / "b.bkm", folder / "hard.bkm");
  const auto at = [&](const char* name) { return (folder / name).string(); };
  const struct {
    const char* name;
    std::vector<std::string> paths;
    bool share;
  } cases[] = {
      {"files of one size, outputs to be made",
       {at("a.bkm"), at("a.bkm.fm2"), at("b.bkm"), at("b.bkm.fm2"), at("sub/c.bkm")},
       false},
      {"one path twice", {at("a.bkm"), at("a.bkm")}, true},
      {"another spelling", {at("a.bkm"), at("sub/../a.bkm")}, true},
      {"an output to be made, spelled twice", {at("x.fm2"), at("sub/../x.fm2")}, true},
      {"a symbolic link", {at("a.bkm"), at("link.bkm")}, true},
      {"a hard link", {at("b.bkm"), at("hard.bkm")}, true},
      {"a device", {at("a.bkm"), "/dev/null"}, true},
  };
  FileSystem& files = systemFileSystem();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(files.shareAFile(c.paths), c.share);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace reelwright::io
