#include "io/processors.h"

#include <gtest/gtest.h>
#include <sched.h>

namespace reelwright::io {
namespace {

// Confined to one processor (as `taskset -c 0` or a one-processor container does), the process
// has one, however many the machine has online.
TEST(UsableProcessors, CountsTheAffinity) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  EXPECT_EQ(usableProcessors(), static_cast<unsigned>(CPU_COUNT(&allowed)));
  std::size_t first = 0;
  while (!CPU_ISSET(first, &allowed)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(usableProcessors(), 1u);
  ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
}

}  // namespace
}  // namespace reelwright::io
