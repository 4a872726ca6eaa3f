#include "io/block_ring.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace reelwright::io {
namespace {

// Jobs 0 to 9 handed over in each form, where job `ending` ends as `how` (a throw counts as
// failed): the jobs up to it run in order on their own blocks, the rest are skipped.
TEST(BlockRing, RunsJobsInOrderUntilOneEnds) {
  enum class How { last, failed, throws };
  for (const bool threaded : {false, true}) {
    for (const How how : {How::last, How::failed, How::throws}) {
      SCOPED_TRACE(::testing::Message()
                   << "threaded " << threaded << ", how " << static_cast<int>(how));
      constexpr std::size_t kEnding = 6;
      std::vector<std::size_t> ran;
      BlockRing* self = nullptr;
      BlockRing ring(3, 3, 100, [&](std::size_t number, char* block) {
        EXPECT_EQ(block, self->block(number));
        ran.push_back(number);
        if (number < kEnding) return JobEnd::more;
        if (how == How::throws) throw std::runtime_error("job failed");
        return how == How::last ? JobEnd::last : JobEnd::failed;
      });
      self = &ring;
      ASSERT_TRUE(ring.ready());
      if (threaded) {
        ASSERT_TRUE(ring.startThread());
      }
      for (std::size_t job = 0; job < 10; ++job) {
        // Never more jobs handed over than blocks.
        if (job >= ring.slots()) ring.waitFor(job - ring.slots() + 1);
        ring.submit();
      }
      ring.stop(true);
      EXPECT_EQ(ran, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6}));
      EXPECT_EQ(ring.failed(), how != How::last);
      EXPECT_FALSE(ring.threaded());
    }
  }
}

}  // namespace
}  // namespace reelwright::io
