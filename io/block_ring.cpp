/*
 * Runs numbered jobs over a ring of aligned blocks, one at a time and in order, inside submit or
 * on a worker thread. The job counts are shared under a mutex; one condition variable wakes the
 * worker, the other the caller waiting for a job. Since submit does not check that a block is
 * free, the caller must first wait for the job that last used it.
 */
#include "io/block_ring.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <system_error>
#include <utility>

namespace reelwright::io {

BlockRing::BlockRing(std::size_t slots, std::size_t fewest, std::size_t blockBytes, Job job)
    : slots_(slots), stride_(alignedSize(blockBytes)), job_(std::move(job)) {
  for (const std::size_t count : {slots, fewest}) {
    slots_ = count;
    memory_.reset(new (std::nothrow) char[count * stride_ + kBlockAlignment]);
    if (memory_) break;
  }
  if (memory_) {
    const auto address = reinterpret_cast<std::uintptr_t>(memory_.get());
    // An address 16 past a multiple of 64 moves up 48, within the spare bytes allocated; the outer
    // remainder makes the shift 0, not 64, when it is already aligned.
    first_ = memory_.get() + (kBlockAlignment - address % kBlockAlignment) % kBlockAlignment;
  }
}

BlockRing::~BlockRing() { stop(false); }

bool BlockRing::startThread(std::size_t batch) {
  batch_ = std::max<std::size_t>(batch, 1);
  try {
    thread_ = std::thread([this] { work(); });
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  return threaded();
}

void BlockRing::run(std::size_t number) {
  if (ended_) return;
  JobEnd end = JobEnd::failed;
  try {
    end = job_(number, block(number));
  } catch (const std::bad_alloc&) {
    memoryShort_.store(true, std::memory_order_relaxed);
  } catch (...) {
  }
  if (end == JobEnd::failed) failed_.store(true, std::memory_order_relaxed);
  ended_ = end != JobEnd::more;
}

bool BlockRing::wakes() const {
  // With a batch of 4 and 2 jobs queued the thread sleeps on, until waitFor asks for one not yet
  // done.
  return stopping_ || submitted_ - done_ >= batch_ || (awaited_ > done_ && submitted_ > done_);
}

void BlockRing::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    jobSubmitted_.wait(lock, [this] { return wakes(); });
    if (done_ == submitted_ || (stopping_ && !draining_)) return;
    // Once awake, every job handed over is run before the thread sleeps again.
    while (done_ < submitted_ && !(stopping_ && !draining_)) {
      const std::size_t number = done_;
      // The lock is let go while the job runs, so the caller can queue more meanwhile.
      lock.unlock();
      run(number);
      lock.lock();
      ++done_;
      jobDone_.notify_all();
    }
  }
}

void BlockRing::throwIfMemoryShort() const {
  if (memoryShort_.load(std::memory_order_relaxed)) throw std::bad_alloc();
}

void BlockRing::submit() {
  throwIfMemoryShort();
  if (!threaded()) {
    run(submitted_++);
    ++done_;
    throwIfMemoryShort();
    return;
  }
  bool wake = false;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ++submitted_;
    wake = wakes();
  }
  // A thread woken for fewer jobs than its batch would only go back to sleep.
  if (wake) jobSubmitted_.notify_one();
}

void BlockRing::waitFor(std::size_t count) {
  throwIfMemoryShort();
  if (!threaded()) return;  // every job handed over has been run
  std::unique_lock<std::mutex> lock(mutex_);
  if (done_ >= count) return;
  awaited_ = std::max(awaited_, count);
  if (wakes()) jobSubmitted_.notify_one();
  jobDone_.wait(lock, [this, count] { return done_ >= count; });
  // Checked again, as a job run during the wait may have run out of memory.
  throwIfMemoryShort();
}

void BlockRing::stop(bool drain) {
  if (!threaded()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock, so the thread can't miss it between testing wakes() and falling asleep.
    stopping_ = true;
    draining_ = drain;
  }
  jobSubmitted_.notify_one();
  thread_.join();
  // Jobs the thread skipped count as done: nothing will run them.
  done_ = submitted_;
}

}  // namespace reelwright::io
