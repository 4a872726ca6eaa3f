// FCEUX's core, driven as FCEUX plays a movie: the one class of reelwright-sync that calls it.
// The core's state is global, so there is one of these in a process.
//
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sync/movie_text.h"

namespace reelwright::sync {

// What FCEUX reads of an FM2's header before it plays the movie.
struct MovieHeader {
  bool pal = false;
  int ramInitOption = 0;
  std::uint32_t ramInitSeed = 0;
  bool namesRom = false;      // it gives a romChecksum
  bool namesThisRom = false;  // the checksum is the ROM loaded's
  bool fromPowerOn = true;    // false when it begins from a savestate
};

// FCEUX's own settings that can change a run and are no field of an FM2.
struct CoreSettings {
  bool newPpu = false;  // the new PPU, FCEUX's "newppu"
};

class FceuxCore {
 public:
  static constexpr int kWidth = 256;
  static constexpr int kHeight = 240;
  using Palette = std::array<std::array<std::uint8_t, 3>, 256>;

  FceuxCore();
  ~FceuxCore();
  FceuxCore(const FceuxCore&) = delete;
  FceuxCore& operator=(const FceuxCore&) = delete;

  // False when the core could not start (no memory for its buffers).
  bool started() const { return started_; }

  // Loads the ROM image `image`, under the name it was read by, as FCEUX loads a ROM file; the
  // image must outlive the game. False when FCEUX can't load it (errors() says why).
  bool loadRom(std::string_view name, const std::string& image);

  // The header of the movie `text` as FCEUX's Play Movie dialog reads it first (FCEUX plays
  // any file it is given, finishing at once: only this tells an FM2 from another file); nothing
  // when FCEUX can't read it as a movie. Rewinds `text` for startMovie.
  std::optional<MovieHeader> readHeader(MovieText& text);

  // Loads the movie `text` and powers the console on to play it, as FCEUX does (its palFlag,
  // RAMInitOption and RAMInitSeed applied, its input devices attached), with `settings`. Reads
  // the whole text. False when FCEUX did not start playing it.
  bool startMovie(MovieText& text, const CoreSettings& settings);
  // The input rows of the movie started.
  std::size_t rows() const;
  // The rows played so far.
  std::size_t rowsPlayed() const;
  // Whether the movie is still playing: FCEUX is in its playback with rows left.
  bool playing() const;
  // Emulates one frame, which plays the next row of the movie; whether the game read no input
  // in it (a lag frame).
  bool playRow();

  // Emulates one frame with no movie, for the benchmark's plain loop.
  void emulateFrame();

  // The last frame: kWidth x kHeight palette indexes, a row after another.
  const std::uint8_t* screen() const;
  // The colours of the palette indexes.
  const Palette& palette() const;
  // The core's error messages since they were last taken, one a line.
  std::string takeErrors();

  // The bytes of FCEUX's record of one row of a movie it plays.
  static std::size_t rowRecordBytes();

  // FCEUX's version, as its own --version gives it.
  static std::string version();

 private:
  bool started_ = false;
  bool gameLoaded_ = false;
};

}  // namespace reelwright::sync
