// BizHawk's BKM movies as one of the formats the front end converts.
#pragma once

#include "formats/movie_format.h"

namespace reelwright::bkm {

// The BKM format: the fallback, which takes every movie no other format claims.
const formats::MovieFormat& bkmFormat();

}  // namespace reelwright::bkm
