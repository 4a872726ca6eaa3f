// The yardstick of reelwright-sync's benchmark: FCEUX's core emulating FRAMES frames of the ROM
// with no movie, through the same class the checker plays a movie with.
//
//   reelwright-sync-plain-loop ROM FRAMES
//   reelwright-sync-plain-loop ROM --load MOVIE.fm2   (FCEUX loads the movie, and no more)
//   reelwright-sync-plain-loop --record-size   (the bytes of FCEUX's record of a movie's row)
//
// SPDX-License-Identifier: GPL-2.0-or-later

#include <cstdio>
#include <cstdlib>
#include <string>

#include "io/file_system.h"
#include "rom/rom_file.h"
#include "sync/fceux/core.h"

int main(int argc, char** argv) {
  using namespace reelwright;
  if (argc == 2 && std::string(argv[1]) == "--record-size") {
    std::printf("%zu\n", sync::FceuxCore::rowRecordBytes());
    return 0;
  }
  if (argc != 3 && argc != 4) {
    std::fputs("usage: reelwright-sync-plain-loop ROM FRAMES | ROM --load MOVIE.fm2\n", stderr);
    return 2;
  }
  std::string image;
  const io::FileSystem::Opened file = io::systemFileSystem().openToRead(argv[1]);
  if (file.file == nullptr || rom::readRomImage(*file.file, image) != rom::RomError::none) {
    std::fputs("can't read the ROM\n", stderr);
    return 2;
  }
  sync::FceuxCore core;
  if (!core.started() || !core.loadRom("rom.nes", image)) {
    std::fputs("FCEUX can't load the ROM\n", stderr);
    return 2;
  }
  if (argc == 4 && std::string(argv[2]) == "--load") {
    // The memory of FCEUX's own record of the movie, which a check's is measured against.
    const io::FileSystem::Opened movie = io::systemFileSystem().openToRead(argv[3]);
    if (movie.file == nullptr) return 2;
    sync::MovieText text(*movie.file, movie.file->size());
    if (!core.readHeader(text) || !core.startMovie(text, {})) return 2;
    std::printf("%zu\n", core.rows());
    return 0;
  }
  const long frames = std::atol(argv[2]);
  for (long frame = 0; frame < frames; ++frame) core.emulateFrame();
  // The frame's first pixel, so that nothing of the loop is left out as unused.
  std::printf("%d\n", core.screen()[0]);
  return 0;
}
