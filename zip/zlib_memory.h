// Where zlib's memory comes from.
#pragma once

#include <zlib.h>

namespace reelwright::zip {

// Has zlib take the memory of `stream` from operator new as every other allocation does, so
// that memory short for its window is told as such (Z_MEM_ERROR), at the first inflate.
void allocateFromOperatorNew(z_stream& stream);

}  // namespace reelwright::zip
