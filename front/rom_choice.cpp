/*
 * Collects the ROMs given and picks the one a movie names. Reading a ROM file takes just the
 * checksum needed at once and leaves a callback that opens the file again for other digests. Both
 * the search for duplicates and the match with a movie's hashes call it when a digest is missing,
 * and store the result in the Rom, which is why they take ROMs they can change.
 */
#include "front/rom_choice.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "formats/registry.h"
#include "rom/rom_file.h"
#include "text/checksum.h"
#include "text/text_helpers.h"

namespace reelwright::front {
bool isDroppedRom(io::InputFile& file, std::string_view name, zip::InflateChoice inflate) {
  // The name is tried first, so a file named as a ROM is not read here.
  return rom::namedAsRomImage(name) ||
         (!formats::namedAsArchiveMovie(name) && rom::isRomFile(file, inflate));
}

FileOutcome romRefused(rom::RomError error) {
  return error == rom::RomError::notImage ? FileOutcome::notARom : FileOutcome::cantOpenRom;
}

std::optional<FileOutcome> readRomFile(io::FileSystem& files, const std::string& path,
                                       zip::InflateChoice inflate, std::vector<Rom>& roms) {
  io::FileSystem::Opened file;
  // Anything but a regular file leaves `file` empty, which ends below as readFailed and so as
  // cantOpenRom.
  if (files.kindOf(path) == io::FileSystem::Kind::regular) file = files.openToRead(path);
  // The callback copies the path and the inflate choice but refers to `files`, which must outlive
  // the ROMs.
  Rom rom{.path = path,
          .hashes = {},
          .readDigests = [&files, path, inflate](unsigned kinds, rom::RomHashes& hashes) {
            const io::FileSystem::Opened again = files.openToRead(path);
            return again.file != nullptr
                       ? rom::readMoreDigests(*again.file, hashes, kinds, inflate)
                       : rom::RomError::readFailed;
          }};
  const rom::RomError read = file.file != nullptr
                                 ? rom::readRomFile(*file.file, rom.hashes, 0, inflate)
                                 : rom::RomError::readFailed;
  if (read != rom::RomError::none) return romRefused(read);
  addRom(roms, std::move(rom));
  return std::nullopt;
}

bool isKnownBy(Rom& rom, std::string_view hex) {
  const unsigned kind = rom::digestKindOf(hex);
  if ((rom.hashes.kinds & kind) != kind && rom.readDigests) {
    // Reads into a copy, so a failed read leaves the known digests as they were, and the next
    // question tries again.
    rom::RomHashes more = rom.hashes;
    if (rom.readDigests(kind, more) == rom::RomError::none) rom.hashes = std::move(more);
  }
  return rom::isKnownBy(rom.hashes, hex);
}

void addRom(std::vector<Rom>& roms, Rom rom) {
  const auto wholeMd5 = [](Rom& of) -> std::optional<std::string> {
    if ((of.hashes.kinds & rom::kMd5Digests) == 0 && of.readDigests) {
      rom::RomHashes more = of.hashes;
      if (of.readDigests(rom::kMd5Digests, more) != rom::RomError::none) return std::nullopt;
      of.hashes = std::move(more);
    }
    if ((of.hashes.kinds & rom::kMd5Digests) == 0) return std::nullopt;
    return of.hashes.imageMd5;
  };
  for (Rom& given : roms) {
    // Different checksums settle it without reading the whole image's MD5.
    if (given.hashes.fceuxMd5 != rom.hashes.fceuxMd5) continue;
    const std::optional<std::string> first = wholeMd5(given), second = wholeMd5(rom);
    // `first` is tested because two missing digests would compare equal: ROMs that can't be
    // compared are both kept.
    if (first && first == second) return;
  }
  roms.push_back(std::move(rom));
}

RomChoice chooseRom(std::vector<Rom>& roms, const std::vector<std::string>& movieHashes) {
  // A hash that is not hex digits names no ROM (its own warning tells of it).
  std::vector<std::string_view> hashes;
  for (const std::string& hash : movieHashes) {
    const std::string_view digits = text::trimWhitespace(hash);
    const text::HexBytes bytes = text::hexToBytes(digits);
    // Empty digits are dropped too, so a movie with a blank hash counts as naming no ROM.
    if (bytes.error == text::HexError::none && !bytes.bytes.empty()) hashes.push_back(digits);
  }
  const auto named = [&](Rom& rom) {
    return std::any_of(hashes.begin(), hashes.end(),
                       [&](std::string_view hash) { return isKnownBy(rom, hash); });
  };
  if (roms.size() == 1) {
    const bool other = !hashes.empty() && !named(roms.front());
    return {.rom = &roms.front(),
            .warning = other ? std::optional(RomWarning::notTheMovies) : std::nullopt};
  }
  // Stops at the first match, so later ROMs are not read again for their digests.
  const auto found = std::find_if(roms.begin(), roms.end(), named);
  // Points into `roms`, so it holds only until the vector is changed.
  if (found != roms.end()) return {.rom = &*found, .warning = std::nullopt};
  if (hashes.empty() || roms.empty()) return {};
  return {.rom = nullptr, .warning = RomWarning::noneIsTheMovies};
}

}  // namespace reelwright::front
