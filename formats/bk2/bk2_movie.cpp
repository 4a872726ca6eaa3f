#include "formats/bk2/bk2_movie.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string_view>

#include "formats/bkm/header_line.h"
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

// The lines of a text entry: a UTF-8 byte-order mark dropped, lines ending in LF or CR LF.
std::vector<std::string_view> linesOf(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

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

// An optional entry read whole: empty when the archive has none.
ZipError readEntry(ZipArchive& archive, std::string_view name, std::string& text) {
  text.clear();
  const ZipEntry* entry = archive.find(name);
  return entry == nullptr ? ZipError::none : archive.readWhole(*entry, kEntryLimit, text);
}

// The LogKey in force at the first frame line of the input log, and that line.
ZipError readLogStart(ZipArchive& archive, const ZipEntry& log, std::string& logKey,
                      std::string& firstFrame) {
  EntrySource source(archive, log);
  if (!source.ready()) return source.error();
  // The LogKey and the first frame line are in the log's first kilobytes.
  io::BlockReader reader(source,
                         {.readBytes = std::size_t{16} << 10, .slots = 2, .threaded = false});
  if (!reader.ready()) throw std::bad_alloc();
  const io::ReadEnd end = io::readLines(reader, io::CtrlZ::isText, [&](std::string_view line) {
    if (line.starts_with('|')) {
      firstFrame = line;
      return false;
    }
    if (line.starts_with(kLogKeyPrefix)) logKey = line.substr(kLogKeyPrefix.size());
    return true;
  });
  if (end == io::ReadEnd::readError) return source.damaged() ? ZipError::damaged : source.error();
  if (end == io::ReadEnd::outOfMemory) throw std::bad_alloc();
  return ZipError::none;
}

// A GUID of the movie's contents: the same archive, or the same entries repacked in another
// order, gives the same one; another movie another. Two 64-bit FNV-1a hashes of every entry's
// name, size and CRC-32, in the order of their names.
std::string guidOf(const ZipArchive& archive) {
  std::vector<const ZipEntry*> entries;
  for (const ZipEntry& entry : archive.entries()) entries.push_back(&entry);
  std::sort(entries.begin(), entries.end(),
            [](const ZipEntry* a, const ZipEntry* b) { return a->name < b->name; });
  std::uint64_t first = 0xcbf29ce484222325, second = 0x84222325cbf29ce4;
  const auto mix = [&](unsigned char byte) {
    first = (first ^ byte) * 0x100000001b3;
    second = (second ^ static_cast<unsigned char>(byte ^ 0x5c)) * 0x100000001b3;
  };
  for (const ZipEntry* entry : entries) {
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
std::optional<Result> refusalOf(const ZipArchive& archive,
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
  if (header.contains("MD5")) movie.checksum = bkm::decodeChecksum(valueOf(header, "MD5"), warn);
  if (const std::string author = valueOf(header, "Author"); !author.empty()) {
    movie.author = author;
  }
}

}  // namespace

formats::Outcome outcomeOf(ZipError error) {
  switch (error) {
    case ZipError::none:
      return Outcome::written;
    case ZipError::notZip:
    case ZipError::damaged:
      return Outcome::archiveDamaged;
    case ZipError::zip64:
      return Outcome::archiveZip64;
    case ZipError::encrypted:
      return Outcome::archiveEncrypted;
    case ZipError::method:
      return Outcome::archiveMethod;
    case ZipError::tooLarge:
      return Outcome::entryTooLarge;
    case ZipError::readFailed:
      return Outcome::readFailed;
  }
  return Outcome::archiveDamaged;
}

formats::Result readMovie(ZipArchive& archive, const formats::WarningHandler& warn, Movie& movie) {
  if (archive.error() != ZipError::none) return {outcomeOf(archive.error())};
  const ZipEntry* const log = archive.find("Input Log.txt");
  if (archive.find("Header.txt") == nullptr || log == nullptr) return {Outcome::notAMovieArchive};
  movie.log = *log;
  std::string text;
  if (const ZipError error = readEntry(archive, "Header.txt", text); error != ZipError::none) {
    return {outcomeOf(error)};
  }
  const auto header = headerOf(text);
  if (const auto refusal = refusalOf(archive, header)) return *refusal;

  Ports ports;
  if (const ZipError error = readEntry(archive, "SyncSettings.json", text);
      error != ZipError::none) {
    return {outcomeOf(error)};
  }
  if (!text.empty()) ports = readSyncSettings(text);
  if (ports.region == 3) return {Outcome::dendyRejected};

  std::string firstFrame;
  if (const ZipError error = readLogStart(archive, *log, movie.logKey, firstFrame);
      error != ZipError::none) {
    return {outcomeOf(error)};
  }
  if (Result layout =
          makeLayout(movie.logKey, firstFrame, valueOf(header, "Core"), ports, movie.layout);
      layout.outcome != Outcome::written) {
    return layout;
  }
  if (const ZipError error = readEntry(archive, "Comments.txt", text); error != ZipError::none) {
    return {outcomeOf(error)};
  }
  readComments(text, movie);
  if (const ZipError error = readEntry(archive, "Subtitles.txt", text); error != ZipError::none) {
    return {outcomeOf(error)};
  }
  for (const std::string_view line : linesOf(text)) {
    if (!blank(line)) movie.subtitles.emplace_back(line);
  }
  readHeaderValues(header, ports, warn, movie);
  movie.guid = guidOf(archive);
  return {};
}

}  // namespace reelwright::bk2
