#include "formats/bk2/bk2_movie.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string_view>

#include "formats/bizhawk/checksum.h"
#include "formats/bk2/line_ends.h"
#include "io/block_reader.h"
#include "io/read_lines.h"
#include "text/text_helpers.h"

namespace reelwright::bk2 {
namespace {

using formats::Outcome;
using formats::Result;

// The most that a header, comment, subtitle or settings entry may hold: real ones hold a few
// kilobytes.
constexpr std::size_t kEntryLimit = std::size_t{16} << 20;
// Sync settings longer than this are read as absent: real ones hold a few hundred bytes, and
// the settings are read whole.
constexpr std::size_t kSettingsLimit = std::size_t{1} << 20;

bool blank(std::string_view line) { return text::trimWhitespace(line).empty(); }

// Header.txt: KEY VALUE per line, split at the first space; the first of a key counts, and a
// key without a value is absent.
std::map<std::string, std::string, std::less<>> headerOf(std::string_view text) {
  std::map<std::string, std::string, std::less<>> header;
  for (const std::string_view line : linesOf(text)) {
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) continue;
    const std::string value = std::string(text::trimWhitespace(line.substr(space + 1)));
    if (!value.empty()) header.emplace(std::string(line.substr(0, space)), value);
  }
  return header;
}

std::string valueOf(const std::map<std::string, std::string, std::less<>>& header,
                    std::string_view key) {
  const auto found = header.find(key);
  return found == header.end() ? std::string() : found->second;
}

// An optional entry read whole: empty when the archive has none, or when it is larger than
// `limit` (zip::ZipError::tooLarge).
zip::ZipError readEntry(zip::ZipArchive& archive, std::string_view name, std::string& text,
                        std::size_t limit = kEntryLimit) {
  text.clear();
  const zip::ZipEntry* entry = archive.find(name);
  return entry == nullptr ? zip::ZipError::none : archive.readWhole(*entry, limit, text);
}

// The LogKey in force at the first frame line of the input log, and the groups of that line.
// Lines longer than the room before a block are taken in pieces, so that nothing of the log
// before its first frame is held but a LogKey: one longer than kLongestLogKey is damaged.
formats::Refusal readLogStart(zip::ZipArchive& archive, const zip::ZipEntry& log,
                              std::string& logKey, FrameGroups& firstFrame) {
  // The LogKey and the first frame line are in the log's first kilobyte or so, and the
  // translation inflates the log again from its start: what is read here beyond them is read
  // twice, the whole log of a short movie if the blocks were larger. The engine is the one for
  // so few bytes: ISA-L's, given a kilobyte of room, would inflate up to 64 KiB ahead into a
  // buffer of its own.
  constexpr std::size_t kLogStartBlock = std::size_t{1} << 10;
  zip::EntrySource entry(archive, log, zip::engineFor(kLogStartBlock));
  if (!entry.ready()) return Result{outcomeOf(entry.error())};
  LoneCrToLineFeed source(entry);
  io::BlockReader reader(source, {.readBytes = kLogStartBlock, .threaded = false});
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
      io::readLines(reader, std::nullopt, handleLine, takesInPieces, handlePiece);
  if (end == io::ReadEnd::readError) return Result{outcomeOf(entry.error())};
  if (end == io::ReadEnd::outOfMemory) throw std::bad_alloc();
  if (keyTooLong) return Result{Outcome::logDamaged};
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

// The comments of Comments.txt: the FCEUX version an imported movie was made with, and every
// other non-blank line but the origin ones.
void readComments(std::string_view text, Movie& movie) {
  constexpr std::string_view kFceuxOrigin = "emuOrigin FCEUX version ";
  for (const std::string_view line : linesOf(text)) {
    if (blank(line)) continue;
    if (line.starts_with(kFceuxOrigin)) {
      movie.emuVersion = std::string(text::trimWhitespace(line.substr(kFceuxOrigin.size())));
    }
    if (line.starts_with("emuOrigin") || line.starts_with("MovieOrigin")) continue;
    movie.comments.emplace_back(line);
  }
}

// The refusals the header and the archive's entries show.
std::optional<Result> refusalOf(const zip::ZipArchive& archive,
                                const std::map<std::string, std::string, std::less<>>& header) {
  const std::string platform = valueOf(header, "Platform");
  if (platform != "NES") {
    return Result{Outcome::otherPlatform, platform.empty() ? "an unnamed system" : platform};
  }
  if (valueOf(header, "StartsFromSavestate") == "True" || archive.find("Core.bin") ||
      archive.find("CoreText.txt")) {
    return Result{Outcome::savestateRejected};
  }
  if (valueOf(header, "StartsFromSaveRam") == "True" || archive.find("MovieSaveRam.bin")) {
    return Result{Outcome::saveRamRejected};
  }
  return std::nullopt;
}

void readHeaderValues(const std::map<std::string, std::string, std::less<>>& header,
                      const Ports& ports, const formats::WarningHandler& warn, Movie& movie) {
  if (const std::string count = valueOf(header, "rerecordCount"); !count.empty()) {
    movie.rerecordCount = count;
  }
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
      return Outcome::written;
    case zip::ZipError::notZip:
    case zip::ZipError::damaged:
      return Outcome::archiveDamaged;
    case zip::ZipError::zip64:
      return Outcome::archiveZip64;
    case zip::ZipError::encrypted:
      return Outcome::archiveEncrypted;
    case zip::ZipError::method:
      return Outcome::archiveMethod;
    case zip::ZipError::tooLarge:
      return Outcome::entryTooLarge;
    case zip::ZipError::readFailed:
      return Outcome::readFailed;
    case zip::ZipError::outOfMemory:
      return Outcome::notEnoughMemory;
  }
  return Outcome::archiveDamaged;
}

formats::Refusal readMovie(zip::ZipArchive& archive, const formats::WarningHandler& warn,
                           Movie& movie) {
  if (archive.error() != zip::ZipError::none) return Result{outcomeOf(archive.error())};
  const zip::ZipEntry* const log = archive.find("Input Log.txt");
  if (archive.find("Header.txt") == nullptr || log == nullptr)
    return Result{Outcome::notAMovieArchive};
  movie.log = *log;
  std::string text;
  if (const zip::ZipError error = readEntry(archive, "Header.txt", text);
      error != zip::ZipError::none) {
    return Result{outcomeOf(error)};
  }
  const auto header = headerOf(text);
  if (const auto refusal = refusalOf(archive, header)) return *refusal;

  Ports ports;
  if (const zip::ZipError error = readEntry(archive, "SyncSettings.json", text, kSettingsLimit);
      error != zip::ZipError::none && error != zip::ZipError::tooLarge) {
    return Result{outcomeOf(error)};
  }
  if (!text.empty()) ports = readSyncSettings(text);
  if (ports.region == 3) return Result{Outcome::dendyRejected};

  FrameGroups firstFrame;
  if (auto refused = readLogStart(archive, *log, movie.logKey, firstFrame)) return refused;
  if (auto refused =
          makeLayout(movie.logKey, firstFrame, valueOf(header, "Core"), ports, movie.layout)) {
    return refused;
  }
  if (const zip::ZipError error = readEntry(archive, "Comments.txt", text);
      error != zip::ZipError::none) {
    return Result{outcomeOf(error)};
  }
  readComments(text, movie);
  if (const zip::ZipError error = readEntry(archive, "Subtitles.txt", text);
      error != zip::ZipError::none) {
    return Result{outcomeOf(error)};
  }
  for (const std::string_view line : linesOf(text)) {
    if (!blank(line)) movie.subtitles.emplace_back(line);
  }
  readHeaderValues(header, ports, warn, movie);
  movie.guid = guidOf(archive);
  return std::nullopt;
}

}  // namespace reelwright::bk2
