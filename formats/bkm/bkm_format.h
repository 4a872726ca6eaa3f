// BizHawk's BKM movies as one of the formats the front end converts.
#pragma once

#include "formats/movie_format.h"

namespace reelwright::bkm {

// The BKM format: it recognises every movie, so it stands last in a table of formats.
const formats::MovieFormat& bkmFormat();

}  // namespace reelwright::bkm
