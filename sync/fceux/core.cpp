// SPDX-License-Identifier: GPL-2.0-or-later
#include "sync/fceux/core.h"

#include <cstring>
#include <memory>

#include "driver.h"
#include "fceu.h"
#include "file.h"
#include "git.h"
#include "movie.h"
#include "sync/fceux/host.h"
#include "sync/fceux/movie_stream.h"
#include "version.h"
#include "video.h"

namespace reelwright::sync {
namespace {

// The names FCEUX opens the two files by (sync/fceux/driver.cpp serves them). The ROM's keeps
// the extension of the file it was read from, which FCEUX picks an archive's member by.
constexpr const char* kMovieName = "movie.fm2";

}  // namespace

FceuxCore::FceuxCore() {
  started_ = FCEUI_Initialize();
  if (!started_) return;
  // No sound is heard: the core's mixing is skipped, not its emulation of the sound chip, whose
  // timers and interrupts the games see either way.
  FCEUI_Sound(0);
  // No message drawn over the frames the pictures show.
  vidGuiMsgEna = false;
  FCEUI_SetGameGenie(false);
}

FceuxCore::~FceuxCore() {
  if (gameLoaded_) FCEUI_CloseGame();
  if (started_) FCEUI_Kill();
  auto& host = fceux::host();
  host.romImage = nullptr;
  host.movie = nullptr;
}

bool FceuxCore::loadRom(std::string_view name, const std::string& image) {
  auto& host = fceux::host();
  host.romName = std::string(name);
  host.romImage = &image;
  gameLoaded_ = FCEUI_LoadGame(host.romName.c_str(), 1, true) != nullptr;
  return gameLoaded_;
}

std::optional<MovieHeader> FceuxCore::readHeader(MovieText& text) {
  // The file as FCEUX's dialog opens it, read as far as the header's end.
  FCEUFILE file;
  file.stream = new fceux::MovieStream(text);
  file.size = fceux::kMovieStreamSize;
  MOVIE_INFO info;
  const bool movie = FCEUI_MovieGetInfo(&file, info, true);
  text.rewind();
  if (!movie) return std::nullopt;
  MovieHeader header;
  header.pal = info.pal;
  header.ramInitOption = info.RAMInitOption;
  header.ramInitSeed = static_cast<std::uint32_t>(info.RAMInitSeed);
  header.fromPowerOn = info.poweron;
  MD5DATA none;
  std::memset(none.data, 0, sizeof none.data);
  header.namesRom = std::memcmp(info.md5_of_rom_used.data, none.data, sizeof none.data) != 0;
  header.namesThisRom = GameInfo != nullptr && std::memcmp(info.md5_of_rom_used.data,
                                                           GameInfo->MD5.data,
                                                           sizeof GameInfo->MD5.data) == 0;
  return header;
}

bool FceuxCore::startMovie(MovieText& text, const CoreSettings& settings) {
  auto& host = fceux::host();
  host.movieName = kMovieName;
  host.movie = &text;
  newppu = settings.newPpu ? 1 : 0;
  const bool loaded = FCEUI_LoadMovie(kMovieName, true, 0);
  host.movie = nullptr;
  return loaded && FCEUMOV_Mode(MOVIEMODE_PLAY);
}

std::size_t FceuxCore::rows() const { return static_cast<std::size_t>(FCEUI_GetMovieLength()); }

std::size_t FceuxCore::rowsPlayed() const {
  return static_cast<std::size_t>(FCEUMOV_GetFrame());
}

bool FceuxCore::playing() const {
  return FCEUMOV_Mode(MOVIEMODE_PLAY) && rowsPlayed() < rows();
}

bool FceuxCore::playRow() {
  emulateFrame();
  return FCEUI_GetLagged();
}

void FceuxCore::emulateFrame() {
  std::uint8_t* frame = nullptr;
  std::int32_t* sound = nullptr;
  std::int32_t soundSize = 0;
  FCEUI_Emulate(&frame, &sound, &soundSize, 0);
}

const std::uint8_t* FceuxCore::screen() const { return XBuf; }

const FceuxCore::Palette& FceuxCore::palette() const { return fceux::host().palette; }

std::string FceuxCore::takeErrors() {
  std::string errors;
  errors.swap(fceux::host().errors);
  return errors;
}

std::size_t FceuxCore::rowRecordBytes() { return sizeof(MovieRecord); }

std::string FceuxCore::version() {
  return std::to_string(FCEU_VERSION_MAJOR) + "." + std::to_string(FCEU_VERSION_MINOR) + "." +
         std::to_string(FCEU_VERSION_PATCH);
}

}  // namespace reelwright::sync
