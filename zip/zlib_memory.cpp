/*
 * Routes a zlib stream's allocations through operator new and delete, set before inflateInit2
 * allocates.
 */
#include "zip/zlib_memory.h"

#include <cstddef>
#include <new>

namespace reelwright::zip {

void allocateFromOperatorNew(z_stream& stream) {
  stream.zalloc = [](voidpf, uInt items, uInt size) -> voidpf {
    // Failure gives null, not an exception through zlib's C frames, and zlib reports Z_MEM_ERROR.
    return ::operator new (std::size_t{items} * size, std::nothrow);
  };
  stream.zfree = [](voidpf, voidpf memory) { ::operator delete(memory); };
}

}  // namespace reelwright::zip
