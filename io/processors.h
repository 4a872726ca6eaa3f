// How many processors this process may run on, which decides whether threads can pay.
#pragma once

namespace reelwright::io {

// The processors of the process's affinity (those a `taskset` or a container leaves it), at
// least 1.
unsigned usableProcessors();

}  // namespace reelwright::io
