// A frame of FCEUX's as a PNG file: its palette indexes as an indexed image, the palette the
// core handed over as the file's.
//
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <array>
#include <cstdint>

#include "io/byte_stream.h"

namespace reelwright::sync {

using Colours = std::array<std::array<std::uint8_t, 3>, 256>;

// Writes the `width` x `height` indexes at `pixels` (a row after another) with `colours` as a
// PNG to `file`; false when a write failed or libpng refused.
bool writePng(io::Sink& file, const std::uint8_t* pixels, int width, int height,
              const Colours& colours);

}  // namespace reelwright::sync
