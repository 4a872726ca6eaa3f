// Windows: the processors of the process's affinity mask.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <bit>
#include <cstdint>

#include "io/processors.h"

namespace reelwright::io {

unsigned usableProcessors() {
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) == 0 || process == 0) {
    return 1;
  }
  return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
}

}  // namespace reelwright::io
