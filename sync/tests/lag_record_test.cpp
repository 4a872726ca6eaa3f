// SPDX-License-Identifier: GPL-2.0-or-later
#include "sync/lag_record.h"

#include <gtest/gtest.h>
#include <zstd.h>

#include <sstream>
#include <string>
#include <vector>

#include "io/input_file.h"
#include "support/zip_builder.h"
#include "zip/zip_archive.h"

namespace reelwright::sync {
namespace {

// Layout: a 4-byte little-endian count, one byte for each entry, then the second record, left
// empty as a count of 0. Three entries make 4 + 3 + 4 = 11 bytes, so cutting {0, 1, 0} to 6 bytes
// keeps the count and only two of the entries it promises.
std::string bytesRecord(const std::vector<int>& entries) {
  std::string bytes;
  testing::putLittleEndian(bytes, static_cast<std::uint32_t>(entries.size()), 4);
  for (const int entry : entries) bytes.push_back(static_cast<char>(entry));
  testing::putLittleEndian(bytes, 0, 4);  // the "was lag" record
  return bytes;
}

std::string compressed(const std::string& text) {
  // The bound is the largest a frame of this text can be, so the compressor can't run out of room;
  // the resize then drops the unused tail. An error code is a huge size_t, so a failure would
  // throw here instead of giving a wrong frame.
  std::string frame(ZSTD_compressBound(text.size()), '\0');
  frame.resize(ZSTD_compress(frame.data(), frame.size(), text.data(), text.size(), 3));
  return frame;
}

std::vector<bool> lagOf(const LagRecord& record) { return record.lag; }

// BizHawk 1.x's bytes: entry 0 is the power-on state, entry i row i-1.
TEST(LagRecord, BytesForm) {
  // Entry 0 gives no row, so the expected rows are one fewer than the entries: {0, 1, 0, 1, 1}
  // reads as true, false, true, true. Bytes with zeros inside need the explicit length, since a
  // plain literal ends at its first zero.
  const struct {
    std::string bytes;
    LagRecordRead read;
    std::vector<bool> lag;
  } cases[] = {
      {bytesRecord({0, 1, 0, 1, 1}), LagRecordRead::found, {true, false, true, true}},
      {bytesRecord({0, 0, 7}), LagRecordRead::found, {false, true}},  // any byte but 0 is lag
      // Saved before TAStudio replayed the movie: entry 0 alone.
      {std::string("\x01\0\0\0\0\0\0\0\0", 9), LagRecordRead::noRows, {}},
      {bytesRecord({}), LagRecordRead::noRows, {}},
      {bytesRecord({0, 1, 0}).substr(0, 6), LagRecordRead::damaged, {}},  // cut short
      {"\x01\0", LagRecordRead::damaged, {}},
      {std::string("\xFF\xFF\xFF\xFF", 4), LagRecordRead::damaged, {}},  // a negative count
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(::testing::PrintToString(test.bytes));
    std::istringstream stream(test.bytes);
    io::StreamSource source(stream);
    LagRecord record;
    EXPECT_EQ(readLagBytes(source, record), test.read);
    // The rows are compared only for a record that was found; the empty lists beside the other
    // results say nothing about what the record holds after them.
    if (test.read == LagRecordRead::found) {
      EXPECT_EQ(lagOf(record), test.lag);
    }
  }
}

// BizHawk 2.x's JSON: keys 1..N, key k row k-1, in any order; the second line is not read.
TEST(LagRecord, JsonForm) {
  // The key, not the place in the text, decides the row: with key 2 written before key 1, the
  // value of key 1 still comes first in the expected rows. Once a key is there, a gap, a key 0 or
  // a value that is not true or false makes the whole record damaged.
  const struct {
    std::string json;
    LagRecordRead read;
    std::vector<bool> lag;
  } cases[] = {
      {"{\"1\":true,\"2\":false,\"3\":true}\n{\"4\":true}\n", LagRecordRead::found,
       {true, false, true}},
      {" { \"2\" : false ,\r\n \"1\" : true } ", LagRecordRead::found, {true, false}},
      {"{}\n{}\n", LagRecordRead::noRows, {}},
      {"{\"1\":true,\"3\":true}", LagRecordRead::damaged, {}},  // row 1 missing
      {"{\"0\":true}", LagRecordRead::damaged, {}},
      {"{\"1\":1}", LagRecordRead::damaged, {}},
      {"{\"1\":tru}", LagRecordRead::damaged, {}},
      {"{\"x\":true}", LagRecordRead::damaged, {}},
      {"{\"1\":true", LagRecordRead::damaged, {}},
      {"[true]", LagRecordRead::damaged, {}},
      {"", LagRecordRead::damaged, {}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.json);
    std::istringstream stream(test.json);
    io::StreamSource source(stream);
    LagRecord record;
    EXPECT_EQ(readLagJson(source, record), test.read);
    if (test.read == LagRecordRead::found) {
      EXPECT_EQ(lagOf(record), test.lag);
      EXPECT_EQ(record.form, LagRecord::Form::json);
    }
  }
}

// A project's entries: the zstd frame of JSON, the bytes, neither, or one that can't be read.
TEST(LagRecord, InTheProject) {
  // The frame holds both lines, as a project has them. Cut short by three bytes below, it must
  // read as damaged, although the rows may already have come out of it.
  const std::string json = compressed("{\"1\":false,\"2\":true}\n{}\n");
  const struct {
    std::vector<testing::ZipSpec> entries;
    LagRecordRead read;
    std::vector<bool> lag;
  } cases[] = {
      {{{"Header.txt", "x"}, {"LagLog.json.zst", json, 8}}, LagRecordRead::found, {false, true}},
      {{{"LagLog", bytesRecord({0, 0, 1, 1})}}, LagRecordRead::found, {false, true, true}},
      {{{"Header.txt", "x"}, {"Input Log.txt", "|..|"}}, LagRecordRead::absent, {}},
      {{{"LagLog.json.zst", "not zstd"}}, LagRecordRead::damaged, {}},
      {{{"LagLog.json.zst", json.substr(0, json.size() - 3)}}, LagRecordRead::damaged, {}},
  };
  for (const auto& test : cases) {
    const std::string bytes = testing::zipArchive(test.entries);
    io::MemoryFile file(bytes);
    zip::ZipArchive archive(file);
    // An archive that can't be opened ends the test here, so that a fault in the built zip is not
    // taken for a result of the lag record.
    ASSERT_EQ(archive.error(), zip::ZipError::none);
    LagRecord record;
    EXPECT_EQ(readLagRecord(archive, record), test.read);
    if (test.read == LagRecordRead::found) {
      EXPECT_EQ(lagOf(record), test.lag);
    }
  }
}

}  // namespace
}  // namespace reelwright::sync
