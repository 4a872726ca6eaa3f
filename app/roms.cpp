#include "app/roms.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "app/console.h"
#include "app/platform.h"
#include "formats/registry.h"
#include "io/system_file.h"
#include "rom/rom_file.h"

namespace reelwright::app {
namespace {

constexpr std::string_view kRomOption = "--rom";
constexpr std::string_view kRomOptionWithPath = "--rom=";

// Whether `path` names a ROM: a file named as an NES ROM image, readable or not, or a regular
// file that holds one.
bool namesRomFile(const std::string& path) {
  // Named as a ROM or as a movie, it is not opened here.
  if (rom::namedAsRomImage(path)) return true;
  if (formats::namedAsArchiveMovie(path)) return false;
  const std::filesystem::path file = pathFromText(path);
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return false;
  // Only a few bytes of its start are read to tell (a zipped ROM's directory excepted).
  io::SystemInputFile opened(file);
  return opened.opened() && front::isDroppedRom(opened, path);
}

}  // namespace

RunArguments takeRomArguments(int argumentCount, const char* const* arguments) {
  RunArguments run;
  run.positional.push_back(argumentCount > 0 ? arguments[0] : "");
  // The leading "--rom" options, each a ROM.
  int first = 1;
  for (;;) {
    const std::string_view option = first < argumentCount ? arguments[first] : "";
    if (option == kRomOption) {
      run.roms.emplace_back(first + 1 < argumentCount ? arguments[first + 1] : "");
      first += 2;
    } else if (option.starts_with(kRomOptionWithPath)) {
      run.roms.emplace_back(option.substr(kRomOptionWithPath.size()));
      first += 1;
    } else {
      break;
    }
  }
  first = std::min(first, argumentCount);
  const bool dropped = argumentCount - first >= 2;
  for (int i = first; i < argumentCount; ++i) {
    if (dropped && namesRomFile(arguments[i])) {
      run.roms.emplace_back(arguments[i]);
    } else {
      run.positional.push_back(arguments[i]);
    }
  }
  return run;
}

std::optional<front::FileOutcome> readRoms(const std::vector<std::string>& paths,
                                           std::vector<front::Rom>& roms) {
  for (const std::string& path : paths) {
    // Only a regular file is opened: a folder can't be, and a named pipe would wait for a
    // writer for ever.
    std::error_code error;
    const bool regular = std::filesystem::is_regular_file(pathFromText(path), error);
    std::optional<io::SystemInputFile> file;
    if (regular) file.emplace(pathFromText(path));
    // FCEUX's checksum alone: the digests a movie may name it by are read when one does.
    front::Rom rom{
        .path = path, .hashes = {}, .readDigests = [path](unsigned kinds, rom::RomHashes& hashes) {
          io::SystemInputFile again(pathFromText(path));
          return again.opened() ? rom::readMoreDigests(again, hashes, kinds)
                                : rom::RomError::readFailed;
        }};
    const rom::RomError read =
        file && file->opened() ? rom::readRomFile(*file, rom.hashes, 0) : rom::RomError::readFailed;
    if (read != rom::RomError::none) {
      echoRomPath(path);
      return front::romRefused(read);
    }
    front::addRom(roms, std::move(rom));
  }
  return std::nullopt;
}

}  // namespace reelwright::app
