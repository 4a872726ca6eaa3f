#include "app/roms.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "app/console.h"
#include "formats/registry.h"
#include "rom/rom_file.h"

namespace reelwright::app {
namespace {

constexpr std::string_view kRomOption = "--rom";
constexpr std::string_view kRomOptionWithPath = "--rom=";

// Whether `path` names a ROM: a file named as an NES ROM image, readable or not, or a regular
// file that holds one.
bool namesRomFile(Run& run, const std::string& path) {
  // Named as a ROM or as a movie, it is not opened here.
  if (rom::namedAsRomImage(path)) return true;
  if (formats::namedAsArchiveMovie(path)) return false;
  if (run.files.kindOf(path) != io::FileSystem::Kind::regular) return false;
  // Only a few bytes of its start are read to tell (a zipped ROM's directory excepted).
  const io::FileSystem::Opened opened = run.files.openToRead(path);
  return opened.file != nullptr && front::isDroppedRom(*opened.file, path, run.inflate);
}

}  // namespace

RunArguments takeRomArguments(Run& run, int argumentCount, const char* const* arguments) {
  RunArguments taken;
  taken.positional.push_back(argumentCount > 0 ? arguments[0] : "");
  // The leading "--rom" options, each a ROM.
  int first = 1;
  for (;;) {
    const std::string_view option = first < argumentCount ? arguments[first] : "";
    if (option == kRomOption) {
      taken.roms.emplace_back(first + 1 < argumentCount ? arguments[first + 1] : "");
      first += 2;
    } else if (option.starts_with(kRomOptionWithPath)) {
      taken.roms.emplace_back(option.substr(kRomOptionWithPath.size()));
      first += 1;
    } else {
      break;
    }
  }
  first = std::min(first, argumentCount);
  const bool dropped = argumentCount - first >= 2;
  for (int i = first; i < argumentCount; ++i) {
    if (dropped && namesRomFile(run, arguments[i])) {
      taken.roms.emplace_back(arguments[i]);
    } else {
      taken.positional.push_back(arguments[i]);
    }
  }
  return taken;
}

std::optional<front::FileOutcome> readRoms(Run& run, const std::vector<std::string>& paths,
                                           std::vector<front::Rom>& roms) {
  for (const std::string& path : paths) {
    if (const auto refused = front::readRomFile(run.files, path, run.inflate, roms)) {
      echoRomPath(run.console, path);
      return refused;
    }
  }
  return std::nullopt;
}

}  // namespace reelwright::app
