// SPDX-License-Identifier: GPL-2.0-or-later
#include "sync/lag_record.h"

#include <zstd.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace reelwright::sync {
namespace {

constexpr std::size_t kPiece = std::size_t{64} << 10;

// Bytes read from a Source one at a time, through a buffer.
class ByteReader {
 public:
  explicit ByteReader(io::Source& source) : source_(source), buffer_(new char[kPiece]) {}
  // The next byte, or -1 at the end; failed() tells an end from a failed read.
  int next() {
    if (at_ == held_) {
      if (ended_) return -1;
      const io::ReadResult got = source_.read(buffer_.get(), kPiece);
      failed_ = failed_ || got.failed;
      ended_ = got.failed || got.ended || got.size < kPiece;
      at_ = 0;
      held_ = got.size;
      if (held_ == 0) return -1;
    }
    return static_cast<unsigned char>(buffer_[at_++]);
  }
  bool failed() const { return failed_; }

 private:
  io::Source& source_;
  std::unique_ptr<char[]> buffer_;
  std::size_t at_ = 0;
  std::size_t held_ = 0;
  bool ended_ = false;
  bool failed_ = false;
};

// The decompressed bytes of a zstd stream read from another Source.
class ZstdSource final : public io::Source {
 public:
  explicit ZstdSource(io::Source& compressed)
      : compressed_(compressed), stream_(ZSTD_createDStream()), input_(new char[kPiece]) {}
  ~ZstdSource() override { ZSTD_freeDStream(stream_); }
  ZstdSource(const ZstdSource&) = delete;
  ZstdSource& operator=(const ZstdSource&) = delete;

  io::ReadResult read(char* bytes, std::size_t size) override {
    io::ReadResult result;
    if (stream_ == nullptr) return {.failed = true};
    ZSTD_outBuffer out{bytes, size, 0};
    while (out.pos < out.size && !done_) {
      if (in_.pos == in_.size && !inputEnded_) {
        const io::ReadResult got = compressed_.read(input_.get(), kPiece);
        if (got.failed) return {.failed = true};
        inputEnded_ = got.ended || got.size < kPiece;
        in_ = {input_.get(), got.size, 0};
      }
      const std::size_t before = out.pos;
      const std::size_t left = ZSTD_decompressStream(stream_, &out, &in_);
      if (ZSTD_isError(left)) return {.failed = true};
      if (left == 0) {
        done_ = true;  // the frame's end: what follows it is not read
      } else if (in_.pos == in_.size && inputEnded_ && out.pos == before) {
        return {.failed = true};  // cut short
      }
    }
    result.size = out.pos;
    result.ended = done_;
    return result;
  }

 private:
  io::Source& compressed_;
  ZSTD_DStream* stream_;
  std::unique_ptr<char[]> input_;
  ZSTD_inBuffer in_{nullptr, 0, 0};
  bool inputEnded_ = false;
  bool done_ = false;
};

bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

int nextNonSpace(ByteReader& reader) {
  int c = reader.next();
  while (isSpace(c)) c = reader.next();
  return c;
}

// Whether the next bytes are `word`'s after its first letter, which was read.
bool rest(ByteReader& reader, const char* word) {
  for (const char* letter = word + 1; *letter != '\0'; ++letter) {
    if (reader.next() != *letter) return false;
  }
  return true;
}

LagRecordRead finished(LagRecord& record) {
  return record.lag.empty() ? LagRecordRead::noRows : LagRecordRead::found;
}

}  // namespace

LagRecordRead readLagBytes(io::Source& bytes, LagRecord& record) {
  record = {.form = LagRecord::Form::bytes, .lag = {}};
  ByteReader reader(bytes);
  std::uint32_t count = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int byte = reader.next();
    if (byte < 0) return LagRecordRead::damaged;
    count |= static_cast<std::uint32_t>(byte) << shift;
  }
  if (count > INT32_MAX) return LagRecordRead::damaged;
  // Entry 0 is the state at power-on, before any row: entry i is row i-1.
  for (std::uint32_t entry = 0; entry < count; ++entry) {
    const int byte = reader.next();
    if (byte < 0) return LagRecordRead::damaged;
    if (entry > 0) record.lag.push_back(byte != 0);
  }
  return finished(record);
}

LagRecordRead readLagJson(io::Source& json, LagRecord& record) {
  // One object whose keys are the frame numbers 1..N as strings and whose values are booleans:
  // key k is row k-1. Read as it comes, so a long record needs no more memory than its rows.
  record = {.form = LagRecord::Form::json, .lag = {}};
  ByteReader reader(json);
  std::vector<bool> known;
  if (nextNonSpace(reader) != '{') return LagRecordRead::damaged;
  int c = nextNonSpace(reader);
  if (c != '}') {
    for (;;) {
      if (c != '"') return LagRecordRead::damaged;
      std::uint64_t frame = 0;
      int digits = 0;
      for (c = reader.next(); c >= '0' && c <= '9'; c = reader.next()) {
        frame = frame * 10 + static_cast<std::uint64_t>(c - '0');
        if (++digits > 10) return LagRecordRead::damaged;
      }
      if (c != '"' || digits == 0 || frame == 0 || frame > INT32_MAX) return LagRecordRead::damaged;
      if (nextNonSpace(reader) != ':') return LagRecordRead::damaged;
      bool lag = false;
      c = nextNonSpace(reader);
      if (c == 't' && rest(reader, "true")) {
        lag = true;
      } else if (!(c == 'f' && rest(reader, "false"))) {
        return LagRecordRead::damaged;
      }
      const std::size_t row = static_cast<std::size_t>(frame - 1);
      if (row >= record.lag.size()) {
        record.lag.resize(row + 1, false);
        known.resize(row + 1, false);
      }
      record.lag[row] = lag;
      known[row] = true;
      c = nextNonSpace(reader);
      if (c == '}') break;
      if (c != ',') return LagRecordRead::damaged;
      c = nextNonSpace(reader);
    }
  }
  if (reader.failed()) return LagRecordRead::damaged;
  // The keys run from 1 to the last with none missing.
  for (const bool row : known) {
    if (!row) return LagRecordRead::damaged;
  }
  return finished(record);
}

LagRecordRead readLagRecord(zip::ZipArchive& archive, LagRecord& record) {
  record = {};
  const zip::ZipEntry* json = archive.find("LagLog.json.zst");
  const zip::ZipEntry* bytes = archive.find("LagLog");
  if (json == nullptr && bytes == nullptr) return LagRecordRead::absent;
  zip::EntrySource entry(archive, json != nullptr ? *json : *bytes);
  if (!entry.ready()) return LagRecordRead::damaged;
  LagRecordRead read = LagRecordRead::damaged;
  if (json != nullptr) {
    ZstdSource decompressed(entry);
    read = readLagJson(decompressed, record);
  } else {
    read = readLagBytes(entry, record);
  }
  return entry.error() != zip::ZipError::none ? LagRecordRead::damaged : read;
}

}  // namespace reelwright::sync
