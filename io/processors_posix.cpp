// Systems other than Windows: the affinity mask where the system has one (Linux), else the
// processors online.
#include <sched.h>

#include <thread>

#include "io/processors.h"

namespace reelwright::io {

unsigned usableProcessors() {
#ifdef __linux__
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const int count = CPU_COUNT(&allowed);
    if (count > 0) return static_cast<unsigned>(count);
  }
#endif
  const unsigned online = std::thread::hardware_concurrency();
  return online > 0 ? online : 1;
}

}  // namespace reelwright::io
