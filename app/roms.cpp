#include "app/roms.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "app/console.h"
#include "app/platform.h"
#include "io/system_file.h"
#include "rom/rom_file.h"

namespace reelwright::app {
namespace {

constexpr std::string_view kRomOption = "--rom";
constexpr std::string_view kRomOptionWithPath = "--rom=";

// Whether `path` names a regular file that holds a ROM.
bool namesRomFile(const std::string& path) {
  // A movie dropped with others is named as one: it is not opened here.
  if (front::namedAsArchiveMovie(path)) return false;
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
  int first = 1;
  const std::string_view option = argumentCount > 1 ? arguments[1] : "";
  if (option == kRomOption) {
    run.roms.emplace_back(argumentCount > 2 ? arguments[2] : "");
    first = 3;
  } else if (option.starts_with(kRomOptionWithPath)) {
    run.roms.emplace_back(option.substr(kRomOptionWithPath.size()));
    first = 2;
  }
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
    std::optional<io::SystemInputFile> file;
    std::error_code error;
    // A folder is a ROM that can't be opened, on every system.
    if (!std::filesystem::is_directory(pathFromText(path), error)) file.emplace(pathFromText(path));
    front::Rom rom{.path = path, .hashes = {}};
    const rom::RomError read =
        file && file->opened() ? rom::readRomFile(*file, rom.hashes) : rom::RomError::readFailed;
    if (read != rom::RomError::none) {
      echoRomPath(path);
      return front::romRefused(read);
    }
    roms.push_back(std::move(rom));
  }
  return std::nullopt;
}

}  // namespace reelwright::app
