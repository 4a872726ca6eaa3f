#include "zip/zip_archive.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string_view>

namespace reelwright::zip {
namespace {

constexpr std::uint32_t kEndRecord = 0x06054b50;
constexpr std::uint32_t kZip64Locator = 0x07064b50;
constexpr std::uint32_t kDirectoryEntry = 0x02014b50;
constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kDirectoryEntrySize = 46;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kLongestComment = 0xFFFF;
// A directory larger than this is not a movie's: its entries are a handful of small files.
constexpr std::uint64_t kLargestDirectory = std::uint64_t{16} << 20;
// Compressed bytes read at a time for inflating.
constexpr std::size_t kInputChunk = std::size_t{64} << 10;
// The room zlib's fast loop needs left in its output: the longest match, 258 bytes.
constexpr std::size_t kFastInflateRoom = 258;

std::uint16_t u16(const char* at) {
  const auto* b = reinterpret_cast<const unsigned char*>(at);
  return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

std::uint32_t u32(const char* at) {
  const auto* b = reinterpret_cast<const unsigned char*>(at);
  return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
         (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

// Reads one directory entry at `at` (with `left` bytes of directory there) into `entry`;
// returns the bytes it takes, or 0 when it is damaged, and sets `error` for refused features.
std::size_t readEntry(const char* at, std::size_t left, ZipEntry& entry, ZipError& error) {
  if (left < kDirectoryEntrySize || u32(at) != kDirectoryEntry) return 0;
  const std::uint16_t flags = u16(at + 8);
  entry.method = u16(at + 10);
  entry.crc = u32(at + 16);
  entry.compressedSize = u32(at + 20);
  entry.size = u32(at + 24);
  const std::size_t nameLength = u16(at + 28), extraLength = u16(at + 30),
                    commentLength = u16(at + 32);
  entry.localHeader = u32(at + 42);
  const std::size_t taken = kDirectoryEntrySize + nameLength + extraLength + commentLength;
  if (taken > left) return 0;
  entry.name.assign(at + kDirectoryEntrySize, nameLength);
  constexpr std::uint32_t kMarker = 0xFFFFFFFF;
  if (entry.compressedSize == kMarker || entry.size == kMarker || entry.localHeader == kMarker) {
    error = ZipError::zip64;
  } else if (flags & 0x41) {  // bit 0: encrypted; bit 6: strong encryption
    error = ZipError::encrypted;
  } else if (entry.method != 0 && entry.method != 8) {
    error = ZipError::method;
  } else if (entry.method == 0 && entry.compressedSize != entry.size) {
    return 0;
  }
  return taken;
}

// Where in `tail`, the last bytes of the file, the end record is: the last one whose comment
// reaches exactly the end of the file, since an archive comment may hold the signature too;
// failing that, the last whose comment fits in the file (bytes after it are ignored).
std::optional<std::size_t> endRecordIn(std::string_view tail) {
  std::optional<std::size_t> record;
  for (std::size_t at = tail.size() - kEndRecordSize + 1; at-- > 0;) {
    if (u32(tail.data() + at) != kEndRecord) continue;
    const std::size_t commentEnd = at + kEndRecordSize + u16(tail.data() + at + 20);
    if (commentEnd == tail.size()) return at;
    if (commentEnd < tail.size() && !record) record = at;
  }
  return record;
}

}  // namespace

ZipArchive::ZipArchive(io::RandomAccess& file, InflateChoice inflate)
    : file_(file), inflate_(inflate) {
  error_ = readDirectory();
}

ZipError ZipArchive::readDirectory() {
  const std::uint64_t fileSize = file_.size();
  if (fileSize < kEndRecordSize) {
    char start[kEndRecordSize];
    return file_.readAt(0, start, static_cast<std::size_t>(fileSize)) ? ZipError::notZip
                                                                      : ZipError::readFailed;
  }
  // The end record is the last 22 bytes, unless an archive comment follows it: the bytes a
  // comment may take are read only when the last 22 are not a record without one.
  std::string end(kEndRecordSize, '\0');
  if (!file_.readAt(fileSize - kEndRecordSize, end.data(), kEndRecordSize)) {
    return ZipError::readFailed;
  }
  if (u32(end.data()) != kEndRecord || u16(end.data() + 20) != 0) {
    end.assign(static_cast<std::size_t>(
                   std::min<std::uint64_t>(fileSize, kEndRecordSize + kLongestComment)),
               '\0');
    if (!file_.readAt(fileSize - end.size(), end.data(), end.size())) return ZipError::readFailed;
  }
  const std::size_t tail = end.size();
  const std::optional<std::size_t> found = endRecordIn(end);
  if (!found) return ZipError::notZip;
  const std::size_t record = *found;
  const char* const r = end.data() + record;
  const std::uint64_t recordOffset = fileSize - tail + record;
  const std::uint16_t count = u16(r + 10);
  const std::uint32_t directorySize = u32(r + 12), directoryOffset = u32(r + 16);
  if (count == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF ||
      (record >= 20 && u32(r - 20) == kZip64Locator)) {
    return ZipError::zip64;
  }
  if (u16(r + 4) != 0 || u16(r + 6) != 0 || u16(r + 8) != count) return ZipError::damaged;
  if (directorySize > kLargestDirectory ||
      std::uint64_t{directoryOffset} + directorySize > recordOffset) {
    return ZipError::damaged;
  }
  directoryOffset_ = directoryOffset;
  std::string directory(directorySize, '\0');
  if (!file_.readAt(directoryOffset, directory.data(), directorySize)) {
    return ZipError::readFailed;
  }
  std::size_t at = 0;
  for (std::uint16_t i = 0; i < count; ++i) {
    ZipEntry entry;
    ZipError refused = ZipError::none;
    const std::size_t taken =
        readEntry(directory.data() + at, directory.size() - at, entry, refused);
    if (refused != ZipError::none) return refused;
    if (taken == 0 ||
        entry.localHeader + kLocalHeaderSize + entry.compressedSize > directoryOffset_) {
      return ZipError::damaged;
    }
    entries_.push_back(std::move(entry));
    at += taken;
  }
  return ZipError::none;
}

const ZipEntry* ZipArchive::find(std::string_view name) const {
  for (const ZipEntry& entry : entries_) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

ZipError ZipArchive::dataOffset(const ZipEntry& entry, std::uint64_t& offset) {
  char header[kLocalHeaderSize];
  if (!file_.readAt(entry.localHeader, header, sizeof header)) return ZipError::readFailed;
  if (u32(header) != kLocalHeader) return ZipError::damaged;
  offset = entry.localHeader + kLocalHeaderSize + u16(header + 26) + u16(header + 28);
  if (offset + entry.compressedSize > directoryOffset_) return ZipError::damaged;
  return ZipError::none;
}

ZipError ZipArchive::readWhole(const ZipEntry& entry, std::size_t limit, std::string& bytes) {
  if (entry.size > limit) return ZipError::tooLarge;
  EntrySource source(*this, entry);
  if (!source.ready()) return source.error();
  // Room beyond what the directory promises: an entry that inflates to more is damaged, and
  // zlib decodes with its fast loop only while 258 bytes of room (its longest match) are left,
  // so a short entry given only its own size would be decoded a bit at a time.
  bytes.assign(static_cast<std::size_t>(entry.size) + kFastInflateRoom, '\0');
  const io::ReadResult got = source.read(bytes.data(), bytes.size());
  if (got.failed) return source.error();
  if (got.size != entry.size) return ZipError::damaged;
  bytes.resize(got.size);
  return ZipError::none;
}

EntrySource::EntrySource(ZipArchive& archive, const ZipEntry& entry, std::optional<Engine> engine)
    : file_(archive.file()),
      entry_(entry),
      engine_(engine.value_or(engineFor(entry.size, archive.inflateChoice()))),
      remaining_(entry.compressedSize) {
  error_ = archive.dataOffset(entry_, next_);
  if (error_ != ZipError::none || entry_.method == 0) return;
  inflater_ = std::make_unique<Inflater>(Wrapping::raw, engine_);
  // A file held in memory is inflated where it is.
  const std::span<const char> held = remaining_ <= std::numeric_limits<std::size_t>::max()
                                         ? file_.heldAt(next_, static_cast<std::size_t>(remaining_))
                                         : std::span<const char>();
  if (!held.empty()) {
    pending_ = held;
    next_ += remaining_;
    remaining_ = 0;
    return;
  }
  // Not zeroed: every byte is read before it is inflated. A small entry needs no more room
  // than its compressed bytes.
  inputBytes_ =
      static_cast<std::size_t>(std::min<std::uint64_t>(kInputChunk, entry.compressedSize));
  input_.reset(new char[std::max<std::size_t>(inputBytes_, 1)]);
}

EntrySource::~EntrySource() = default;

std::size_t EntrySource::readStored(char* bytes, std::size_t size) {
  const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(size, remaining_));
  if (count > 0 && !file_.readAt(next_, bytes, count)) {
    error_ = ZipError::readFailed;
    return 0;
  }
  next_ += count;
  remaining_ -= count;
  crc_ = crc32(crc_, std::string_view(bytes, count), engine_);
  if (remaining_ == 0) ended_ = true;
  return count;
}

std::size_t EntrySource::readDeflated(char* bytes, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size && !ended_) {
    if (pending_.empty() && remaining_ > 0) {
      const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(inputBytes_, remaining_));
      if (!file_.readAt(next_, input_.get(), count)) {
        error_ = ZipError::readFailed;
        return 0;
      }
      next_ += count;
      remaining_ -= count;
      pending_ = std::span<const char>(input_.get(), count);
    }
    const Inflater::Step step = inflater_->inflate(pending_, {bytes + filled, size - filled});
    pending_ = pending_.subspan(step.taken);
    filled += step.given;
    if (step.status == Inflater::Status::ended) {
      ended_ = true;
      crc_ = inflater_->crc();
    } else if (step.status == Inflater::Status::outOfMemory) {
      error_ = ZipError::outOfMemory;
      return 0;
    } else if (step.status == Inflater::Status::damaged ||
               (pending_.empty() && remaining_ == 0 && filled < size)) {
      // A broken stream, or one that the compressed bytes end in the middle of.
      error_ = ZipError::damaged;
      return 0;
    }
  }
  return filled;
}

bool EntrySource::finished() {
  if (produced_ != entry_.size || crc_ != entry_.crc) error_ = ZipError::damaged;
  return error_ == ZipError::none;
}

io::ReadResult EntrySource::read(char* bytes, std::size_t size) {
  if (error_ != ZipError::none) return {.size = 0, .ended = true, .failed = true};
  if (ended_) return {.size = 0, .ended = true};
  const std::size_t got = inflater_ ? readDeflated(bytes, size) : readStored(bytes, size);
  if (error_ != ZipError::none) return {.size = 0, .ended = true, .failed = true};
  produced_ += got;
  if (produced_ > entry_.size) error_ = ZipError::damaged;
  if (ended_ && !finished()) return {.size = 0, .ended = true, .failed = true};
  if (error_ != ZipError::none) return {.size = 0, .ended = true, .failed = true};
  return {.size = got, .ended = ended_};
}

}  // namespace reelwright::zip
