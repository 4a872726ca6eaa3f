// Reading a zip archive (a BK2 movie, a zipped ROM): its central directory, and its stored or
// deflated entries, whole or streamed, each checked against its CRC-32.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "io/byte_stream.h"
#include "io/random_access.h"
#include "zip/inflate.h"

namespace reelwright::zip {

// Why an archive or an entry can't be read.
enum class ZipError {
  none,
  notZip,       // no end record: not a zip archive (or cut short before its directory)
  damaged,      // an offset, size, signature, deflate stream or CRC-32 does not hold
  zip64,        // a zip64 archive
  encrypted,    // an encrypted entry
  method,       // an entry compressed otherwise than stored or deflate
  tooLarge,     // an entry read whole is larger than its limit
  readFailed,   // the file could not be read
  outOfMemory,  // the memory to inflate an entry could not be had
};

// Whether a file that begins with `start` begins as a zip archive does: "PK", the signature of
// a local header or of an archive's end record. Such a file cut short after it is a damaged
// archive.
inline bool beginsAsZip(std::string_view start) { return start.starts_with("PK"); }

// An entry as the central directory gives it.
struct ZipEntry {
  std::string name;
  std::uint16_t method = 0;  // 0 stored, 8 deflate
  std::uint32_t crc = 0;
  std::uint64_t compressedSize = 0;
  std::uint64_t size = 0;
  std::uint64_t localHeader = 0;  // offset of its local header
};

class ZipArchive {
 public:
  // Reads the directory of the archive in `file`; error() tells whether that worked. Its entries
  // are inflated with the engines `inflate` chooses.
  explicit ZipArchive(io::RandomAccess& file, InflateChoice inflate = InflateChoice::bySize);

  ZipError error() const { return error_; }
  const std::vector<ZipEntry>& entries() const { return entries_; }
  // The entry of exactly that name, or null.
  const ZipEntry* find(std::string_view name) const;

  // Reads all of `entry` into `bytes`, refusing one larger than `limit` bytes.
  ZipError readWhole(const ZipEntry& entry, std::size_t limit, std::string& bytes);
  // Where the data of `entry` begins, from its local header.
  ZipError dataOffset(const ZipEntry& entry, std::uint64_t& offset);

  io::RandomAccess& file() { return file_; }
  InflateChoice inflateChoice() const { return inflate_; }

 private:
  ZipError readDirectory();

  io::RandomAccess& file_;
  InflateChoice inflate_;
  std::vector<ZipEntry> entries_;
  std::uint64_t directoryOffset_ = 0;  // entries' data lies before it
  ZipError error_ = ZipError::none;
};

// The bytes of one entry, inflated as they are read: the input log of a movie of millions of
// frames is converted in the memory of a few blocks. A read fails on a damaged entry (a broken
// deflate stream, a wrong size or CRC-32, found at its end), and error() then says so.
class EntrySource final : public io::Source {
 public:
  // Inflates with `engine`, by default the one the archive's choice gives for the entry's size.
  // Throws std::bad_alloc when the memory to inflate can't be had.
  EntrySource(ZipArchive& archive, const ZipEntry& entry,
              std::optional<Engine> engine = std::nullopt);
  ~EntrySource() override;
  EntrySource(const EntrySource&) = delete;
  EntrySource& operator=(const EntrySource&) = delete;

  // False when the entry could not be started (its error is error()).
  bool ready() const { return error_ == ZipError::none; }
  ZipError error() const { return error_; }
  io::ReadResult read(char* bytes, std::size_t size) override;

 private:
  std::size_t readStored(char* bytes, std::size_t size);
  std::size_t readDeflated(char* bytes, std::size_t size);
  bool finished();

  io::RandomAccess& file_;
  ZipEntry entry_;
  Engine engine_;
  std::uint64_t next_ = 0;       // offset of the next compressed byte to read
  std::uint64_t remaining_ = 0;  // compressed bytes not yet read
  std::uint64_t produced_ = 0;   // bytes handed out
  std::uint32_t crc_ = 0;        // of a stored entry's bytes
  bool ended_ = false;
  std::unique_ptr<Inflater> inflater_;  // of a deflated entry
  std::unique_ptr<char[]> input_;       // compressed bytes read ahead of inflating
  std::size_t inputBytes_ = 0;          // its size
  std::span<const char> pending_;       // those not inflated yet
  ZipError error_ = ZipError::none;
};

}  // namespace reelwright::zip
