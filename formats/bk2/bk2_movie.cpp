#include "formats/bk2/bk2_movie.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string_view>

#include "formats/bizhawk/checksum.h"
#include "formats/bizhawk/rejection.h"
#include "formats/bizhawk/rerecord_count.h"
#include "formats/bk2/comment_lines.h"
#include "formats/bk2/entry_text.h"
#include "formats/bk2/line_ends.h"
#include "io/block_reader.h"
#include "io/input_file.h"
#include "io/read_lines.h"
#include "text/text_helpers.h"

namespace reelwright::bk2 {
namespace {

using formats::End;
using formats::Outcome;
using formats::Result;

// The most that a header or settings entry may hold: real ones hold a few kilobytes.
constexpr std::size_t kEntryLimit = std::size_t{16} << 20;
// Sync settings longer than this are read as absent: real ones hold a few hundred bytes, and
// the settings are read whole.
constexpr std::size_t kSettingsLimit = std::size_t{1} << 20;
// Comments and subtitles of at most this many bytes are held whole; longer ones (BizHawk
// plays them, however long) are read again from the archive as they are written.
constexpr std::size_t kHeldTextLimit = std::size_t{256} << 10;
// The blocks a text entry that is not held is read in.
constexpr std::size_t kTextBlock = std::size_t{64} << 10;

using Header = std::map<std::string, std::string, std::less<>>;

// The entries of a BK2 by the names BizHawk finds them by: each name before its extension (its
// last "."), with "\" read as "/", letter case counting. Two entries of one such name make a
// movie BizHawk can't load.
class EntryNames {
 public:
  explicit EntryNames(const zip::ZipArchive& archive) {
    for (const zip::ZipEntry& entry : archive.entries()) {
      std::string name = entry.name.substr(0, entry.name.rfind('.'));
      std::replace(name.begin(), name.end(), '\\', '/');
      const auto [at, added] = byName_.emplace(name, &entry);
      if (!added && !twice_) twice_ = at->first;
    }
  }
  // The entry found by `name`, or null.
  const zip::ZipEntry* find(std::string_view name) const {
    const auto found = byName_.find(name);
    return found == byName_.end() ? nullptr : found->second;
  }
  // A name two entries have, if any.
  const std::optional<std::string>& twice() const { return twice_; }

 private:
  std::map<std::string, const zip::ZipEntry*, std::less<>> byName_;
  std::optional<std::string> twice_;
};

// Header.txt: KEY VALUE per line, split at the first space; the first of a key counts, and a
// key without a value is absent.
Header headerOf(std::string_view text) {
  Header header;
  for (const std::string_view line : linesOf(text)) {
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) continue;
    const std::string value = std::string(text::trimWhitespace(line.substr(space + 1)));
    if (!value.empty()) header.emplace(std::string(line.substr(0, space)), value);
  }
  return header;
}

std::string valueOf(const Header& header, std::string_view key) {
  const auto found = header.find(key);
  return found == header.end() ? std::string() : found->second;
}

// An entry read whole and decoded: empty when the archive has none, or when it is larger than
// `limit` (zip::ZipError::tooLarge).
zip::ZipError readEntry(zip::ZipArchive& archive, const zip::ZipEntry* entry, std::string& text,
                        std::size_t limit) {
  text.clear();
  if (entry == nullptr) return zip::ZipError::none;
  std::string bytes;
  const zip::ZipError error = archive.readWhole(*entry, limit, bytes);
  if (error == zip::ZipError::none) text = decodedText(bytes);
  return error;
}

// A text entry whose lines are read as it is written: held whole when it is small.
formats::Refusal textEntryOf(zip::ZipArchive& archive, const zip::ZipEntry* entry,
                             TextEntry& text) {
  if (entry == nullptr) return std::nullopt;
  text.entry = *entry;
  if (entry->size > kHeldTextLimit) return std::nullopt;
  std::string held;
  if (const zip::ZipError error = readEntry(archive, entry, held, kHeldTextLimit);
      error != zip::ZipError::none) {
    return Result{outcomeOf(error)};
  }
  text.held = std::move(held);
  return std::nullopt;
}

// The LogKey in force at the first frame line of the input log, and the groups of that line.
// Lines longer than the room before a block are taken in pieces, so that nothing of the log
// before its first frame is held but a LogKey: one longer than kLongestLogKey is damaged.
formats::Refusal readLogStart(zip::ZipArchive& archive, const zip::ZipEntry& log,
                              std::string& logKey, FrameGroups& firstFrame) {
  // The LogKey and the first frame line are in the log's first kilobyte or so, and the
  // translation inflates the log again from its start: what is read here beyond them is read
  // twice, the whole log of a short movie if the blocks were larger. The engine is the one for
  // so few bytes: ISA-L's, given a kilobyte of room, would inflate far ahead into a buffer of
  // its own.
  constexpr std::size_t kLogStartBlock = std::size_t{1} << 10;
  zip::EntrySource entry(archive, log, zip::engineFor(kLogStartBlock, archive.inflateChoice()));
  if (!entry.ready()) return Result{outcomeOf(entry.error())};
  DecodedText decoded(entry);
  io::BlockReader reader(decoded, {.readBytes = kLogStartBlock, .threaded = false});
  if (!reader.ready()) throw std::bad_alloc();
  static_assert(kLongestLogKey + kLogKeyPrefix.size() < io::BlockShape().lineRoom);
  bool keyTooLong = false, inFrame = false;
  const auto handleLine = [&](std::string_view line) {
    if (line.starts_with('|')) {
      firstFrame.add(line);
      return false;
    }
    if (!line.starts_with(kLogKeyPrefix)) return true;
    keyTooLong = line.size() > kLogKeyPrefix.size() + kLongestLogKey;
    if (!keyTooLong) logKey = line.substr(kLogKeyPrefix.size());
    return !keyTooLong;
  };
  // A line this long is a LogKey too long, a frame line counted as it comes, or skipped.
  const auto takesInPieces = [&](std::string_view start) {
    keyTooLong = start.starts_with(kLogKeyPrefix);
    inFrame = start.starts_with('|');
    return true;
  };
  const auto handlePiece = [&](std::string_view bytes, bool ends) {
    if (inFrame) firstFrame.add(bytes);
    return !keyTooLong && !(inFrame && ends);
  };
  const io::ReadEnd end =
      io::readLines<kBizHawkLineEnds>(reader, std::nullopt, handleLine, takesInPieces, handlePiece);
  if (end == io::ReadEnd::readError) return Result{outcomeOf(entry.error())};
  if (end == io::ReadEnd::outOfMemory) throw std::bad_alloc();
  if (keyTooLong) return Result{bk2::Rejection::logDamaged};
  return std::nullopt;
}

// A GUID of the movie's contents: the same archive, or the same entries repacked in another
// order, gives the same one; another movie another. Two 64-bit FNV-1a hashes of every entry's
// name, size and CRC-32, in the order of their names.
std::string guidOf(const zip::ZipArchive& archive) {
  std::vector<const zip::ZipEntry*> entries;
  for (const zip::ZipEntry& entry : archive.entries()) entries.push_back(&entry);
  std::sort(entries.begin(), entries.end(),
            [](const zip::ZipEntry* a, const zip::ZipEntry* b) { return a->name < b->name; });
  std::uint64_t first = 0xcbf29ce484222325, second = 0x84222325cbf29ce4;
  const auto mix = [&](unsigned char byte) {
    first = (first ^ byte) * 0x100000001b3;
    second = (second ^ static_cast<unsigned char>(byte ^ 0x5c)) * 0x100000001b3;
  };
  for (const zip::ZipEntry* entry : entries) {
    for (const char c : entry->name) mix(static_cast<unsigned char>(c));
    mix(0);
    for (int shift = 0; shift < 64; shift += 8) {
      mix(static_cast<unsigned char>(entry->size >> shift));
    }
    for (int shift = 0; shift < 32; shift += 8)
      mix(static_cast<unsigned char>(entry->crc >> shift));
  }
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string guid;
  for (int digit = 0; digit < 32; ++digit) {
    if (digit == 8 || digit == 12 || digit == 16 || digit == 20) guid.push_back('-');
    const std::uint64_t half = digit < 16 ? first : second;
    guid.push_back(kHex[(half >> (60 - 4 * (digit % 16))) & 0xF]);
  }
  return guid;
}

// The FCEUX version an imported movie was made with, from its comments: the last such line.
formats::Refusal readComments(zip::ZipArchive& archive, Movie& movie) {
  CommentLineReader comment(nullptr);
  return forEachLine(
      archive, movie.comments,
      [&](std::string_view bytes) {
        comment.take(bytes);
        return true;
      },
      [&] {
        if (std::optional<std::string> version = comment.end())
          movie.emuVersion = std::move(version);
        return true;
      });
}

// The refusals the header and the archive's entries show.
std::optional<Result> refusalOf(const EntryNames& entries, const Header& header) {
  const std::string platform = valueOf(header, "Platform");
  if (platform != "NES") {
    return Result{bk2::Rejection::otherPlatform, platform.empty() ? "an unnamed system" : platform};
  }
  if (valueOf(header, "StartsFromSavestate") == "True" || entries.find("Core") ||
      entries.find("CoreText")) {
    return Result{bizhawk::Rejection::savestateRejected};
  }
  if (valueOf(header, "StartsFromSaveRam") == "True" || entries.find("MovieSaveRam")) {
    return Result{bk2::Rejection::saveRamRejected};
  }
  return std::nullopt;
}

void readHeaderValues(const Header& header, const Ports& ports, const formats::WarningHandler& warn,
                      Movie& movie) {
  movie.rerecordCount = bizhawk::rerecordCountOf(valueOf(header, "rerecordCount"));
  const std::string pal = valueOf(header, "PAL");
  movie.pal = pal == "1" || pal == "True" || ports.region == 2;
  if (const std::string name = valueOf(header, "GameName"); !name.empty()) {
    movie.romFilename = name;
  }
  // Exactly as a BKM movie's MD5 row, warnings and all.
  if (header.contains("MD5"))
    movie.checksum = bizhawk::decodeChecksum(valueOf(header, "MD5"), warn);
  for (const std::string_view key : {"SHA1", "MD5"}) {
    if (std::string hash = valueOf(header, key); !hash.empty()) {
      movie.romHashes.push_back(std::move(hash));
    }
  }
  if (const std::string author = valueOf(header, "Author"); !author.empty()) {
    movie.author = author;
  }
}

}  // namespace

formats::Outcome outcomeOf(zip::ZipError error) {
  switch (error) {
    case zip::ZipError::none:
      return End::written;
    case zip::ZipError::notZip:
    case zip::ZipError::damaged:
      return bk2::Rejection::archiveDamaged;
    case zip::ZipError::zip64:
      return bk2::Rejection::archiveZip64;
    case zip::ZipError::encrypted:
      return bk2::Rejection::archiveEncrypted;
    case zip::ZipError::method:
      return bk2::Rejection::archiveMethod;
    case zip::ZipError::tooLarge:
      return bk2::Rejection::entryTooLarge;
    case zip::ZipError::readFailed:
      return End::readFailed;
    case zip::ZipError::outOfMemory:
      return End::notEnoughMemory;
  }
  return bk2::Rejection::archiveDamaged;
}

formats::Refusal forEachLine(zip::ZipArchive& archive, const TextEntry& text,
                             const std::function<bool(std::string_view)>& take,
                             const std::function<bool()>& end) {
  if (!text.entry) return std::nullopt;
  std::optional<io::MemoryFile> held;
  std::optional<zip::EntrySource> entry;
  std::optional<DecodedText> decoded;
  io::Source* source = nullptr;
  if (text.held) {
    source = &held.emplace(*text.held);
  } else {
    entry.emplace(archive, *text.entry);
    if (!entry->ready()) return Result{outcomeOf(entry->error())};
    source = &decoded.emplace(*entry);
  }
  // Text held is read in one block of its size (a few hundred bytes in real movies), with room
  // after it for the line reader's margin.
  const std::size_t block = text.held ? std::max<std::size_t>(text.held->size(), 1) : kTextBlock;
  io::BlockReader reader(
      *source, {.readBytes = block, .lineRoom = io::kShortestLineRoom, .threaded = false});
  if (!reader.ready()) throw std::bad_alloc();
  const io::ReadEnd ended = io::readLines<kBizHawkLineEnds>(
      reader, std::nullopt, [&](std::string_view line) { return take(line) && end(); },
      [](std::string_view) { return true; },
      [&](std::string_view bytes, bool ends) { return take(bytes) && (!ends || end()); });
  if (ended == io::ReadEnd::readError) {
    return Result{entry ? outcomeOf(entry->error()) : End::readFailed};
  }
  return std::nullopt;
}

bool holdsMovieEntries(const zip::ZipArchive& archive) {
  const EntryNames entries(archive);
  return entries.find("Header") != nullptr && entries.find("Input Log") != nullptr;
}

formats::Refusal readMovie(zip::ZipArchive& archive, const formats::WarningHandler& warn,
                           Movie& movie) {
  if (archive.error() != zip::ZipError::none) return Result{outcomeOf(archive.error())};
  const EntryNames entries(archive);
  if (entries.twice()) return Result{bk2::Rejection::entryNamedTwice, *entries.twice()};
  const zip::ZipEntry* const log = entries.find("Input Log");
  const zip::ZipEntry* const headerEntry = entries.find("Header");
  if (headerEntry == nullptr || log == nullptr) return Result{bk2::Rejection::notAMovieArchive};
  movie.log = *log;
  std::string text;
  if (const zip::ZipError error = readEntry(archive, headerEntry, text, kEntryLimit);
      error != zip::ZipError::none) {
    return Result{outcomeOf(error)};
  }
  const Header header = headerOf(text);
  if (const auto refusal = refusalOf(entries, header)) return *refusal;

  Ports ports;
  if (const zip::ZipError error =
          readEntry(archive, entries.find("SyncSettings"), text, kSettingsLimit);
      error != zip::ZipError::none && error != zip::ZipError::tooLarge) {
    return Result{outcomeOf(error)};
  }
  if (!text.empty()) ports = readSyncSettings(text);
  if (ports.region == 3) return Result{bk2::Rejection::dendyRejected};

  FrameGroups firstFrame;
  if (auto refused = readLogStart(archive, *log, movie.logKey, firstFrame)) return refused;
  if (auto refused =
          makeLayout(movie.logKey, firstFrame, valueOf(header, "Core"), ports, movie.layout)) {
    return refused;
  }
  if (auto refused = textEntryOf(archive, entries.find("Comments"), movie.comments)) {
    return refused;
  }
  if (auto refused = readComments(archive, movie)) return refused;
  if (auto refused = textEntryOf(archive, entries.find("Subtitles"), movie.subtitles)) {
    return refused;
  }
  // Subtitles not held are read through once here, so that damage is found before the output
  // is opened.
  if (!movie.subtitles.held) {
    const auto any = [](auto&&...) { return true; };
    if (auto refused = forEachLine(archive, movie.subtitles, any, any)) return refused;
  }
  readHeaderValues(header, ports, warn, movie);
  movie.guid = guidOf(archive);
  return std::nullopt;
}

}  // namespace reelwright::bk2
