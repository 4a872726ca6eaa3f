// What the driver functions FCEUX's core calls (sync/fceux/driver.cpp) answer it with: the two
// files it may open, both held by the program, the palette it hands over and its messages.
// Nothing else of the disk is opened for it: no IPS patch, battery save, cheat file or palette
// beside the ROM changes the run, and nothing is written.
//
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace reelwright::sync {

class MovieText;

namespace fceux {

struct Host {
  // The ROM image FCEUX loads, under the name it is opened by.
  std::string romName;
  const std::string* romImage = nullptr;
  // The FM2 it plays, under the name it is opened by.
  std::string movieName;
  MovieText* movie = nullptr;
  // The colours of the 256 palette indexes of a frame, as the core set them.
  std::array<std::array<std::uint8_t, 3>, 256> palette{};
  // The core's error messages since they were last taken, one a line.
  std::string errors;
};

// The one host of the process: FCEUX's core is one per process.
Host& host();

}  // namespace fceux
}  // namespace reelwright::sync
