// BizHawk's BK2 movies and TAStudio projects as one of the formats the front end converts.
#pragma once

#include "formats/movie_format.h"

namespace reelwright::bk2 {

// The BK2 format: a zip archive, or a file named as one (".bk2", ".tasproj" in any letter
// case), which is refused when it is not a zip archive. A zip archive that holds a header and an
// input log is surely one.
const formats::MovieFormat& bk2Format();

}  // namespace reelwright::bk2
