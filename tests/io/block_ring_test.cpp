#include "io/block_ring.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <vector>

namespace reelwright::io {
namespace {

// Jobs 0 to 9 handed over in each form, where job `ending` ends as `how` (a throw counts as
// failed): the jobs up to it run in order on their own blocks, the rest are skipped.
TEST(BlockRing, RunsJobsInOrderUntilOneEnds) {
  enum class How { last, failed, throws };
  // No thread, and threads that wake for every job and for three.
  for (const std::size_t batch : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
    const bool threaded = batch > 0;
    for (const How how : {How::last, How::failed, How::throws}) {
      SCOPED_TRACE(::testing::Message() << "batch " << batch << ", how " << static_cast<int>(how));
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
        ASSERT_TRUE(ring.startThread(batch));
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

// A job that runs out of memory fails its block, and the caller is told at its next submit or
// wait, in both forms, so that memory short on the thread is an outcome of its own.
TEST(BlockRing, AJobOutOfMemoryIsToldToTheCaller) {
  for (const bool threaded : {false, true}) {
    SCOPED_TRACE(threaded ? "a thread" : "no thread");
    BlockRing ring(3, 3, 100, [](std::size_t number, char*) {
      if (number == 1) throw std::bad_alloc();
      return JobEnd::more;
    });
    if (threaded) {
      ASSERT_TRUE(ring.startThread());
    }
    const auto submitAll = [&] {
      for (std::size_t job = 0; job < 10; ++job) {
        if (job >= ring.slots()) ring.waitFor(job - ring.slots() + 1);
        ring.submit();
      }
      ring.waitFor(10);
    };
    EXPECT_THROW(submitAll(), std::bad_alloc);
    ring.stop(true);
    EXPECT_TRUE(ring.failed());
  }
}

// A thread that wakes for a batch of jobs runs fewer at once when one of them is waited for,
// and the rest when it is stopped.
TEST(BlockRing, BatchesGiveWayToAWait) {
  std::vector<std::size_t> ran;
  BlockRing ring(4, 4, 100, [&](std::size_t number, char*) {
    ran.push_back(number);
    return JobEnd::more;
  });
  ASSERT_TRUE(ring.startThread(4));
  ring.submit();
  ring.submit();
  ring.waitFor(1);  // two jobs of a batch of four: returns once the first has run
  ring.submit();
  ring.stop(true);
  EXPECT_EQ(ran, (std::vector<std::size_t>{0, 1, 2}));
}

}  // namespace
}  // namespace reelwright::io
