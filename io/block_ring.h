// A ring of equal blocks and the numbered jobs that fill or empty them in order: on a thread of
// its own, or, without one, in the calling thread at the moment each job is handed over, so
// that both forms run the same job code.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace reelwright::io {

// Blocks start on this alignment: the system copies into an unaligned buffer several times
// slower.
inline constexpr std::size_t kBlockAlignment = 64;

// `bytes` rounded up to a multiple of kBlockAlignment.
constexpr std::size_t alignedSize(std::size_t bytes) {
  return (bytes + kBlockAlignment - 1) / kBlockAlignment * kBlockAlignment;
}

// What a job did: more jobs may follow, it was the last that is needed, or it failed. Jobs handed
// over after a last or failed one are counted done without being run.
enum class JobEnd { more, last, failed };

class BlockRing {
 public:
  // Job `number` works on the block of that number; it may throw, which counts as failed, and
  // std::bad_alloc is thrown again to the caller at its next submit or wait.
  using Job = std::function<JobEnd(std::size_t number, char* block)>;

  // `slots` blocks of `blockBytes` each, on aligned addresses, or when the memory for them can't
  // be had, `fewest` blocks; no thread yet.
  BlockRing(std::size_t slots, std::size_t fewest, std::size_t blockBytes, Job job);
  // Stops the thread, skipping the jobs it has not begun.
  ~BlockRing();
  BlockRing(const BlockRing&) = delete;
  BlockRing& operator=(const BlockRing&) = delete;

  // False when the memory for even the fewest blocks could not be had.
  bool ready() const { return memory_ != nullptr; }
  // The blocks the ring has: as many as asked for, or the fewest.
  std::size_t slots() const { return slots_; }
  // The block that job `number` works on: the ring's blocks in turn.
  char* block(std::size_t number) const { return first_ + (number % slots_) * stride_; }

  // Starts the thread that runs the jobs from now on; false when the system can't start one,
  // and the jobs go on running in the calling thread. The thread sleeps until `batch` jobs wait
  // to be run (or one is waited for, or it is stopped) and then runs every job handed over, so
  // that a ring of jobs quicker than the hand-overs between threads hands over fewer times.
  bool startThread(std::size_t batch = 1);
  bool threaded() const { return thread_.joinable(); }

  // Hands over job number submitted(): queued for the thread, or run now without one. Throws
  // std::bad_alloc when a job has run out of memory.
  void submit();
  std::size_t submitted() const { return submitted_; }
  // Waits until the first `count` jobs are done. Throws std::bad_alloc when a job has run out
  // of memory.
  void waitFor(std::size_t count);
  // True once a job has failed.
  bool failed() const { return failed_.load(std::memory_order_relaxed); }

  // Stops the thread once it has run every job handed over (`drain`), or once the job it is
  // running is done. The ring then runs jobs in the calling thread again.
  void stop(bool drain);

 private:
  void run(std::size_t number);
  // Throws std::bad_alloc when a job has run out of memory.
  void throwIfMemoryShort() const;
  void work();
  // Whether the thread has jobs to wake for; under the lock.
  bool wakes() const;

  std::size_t slots_;
  std::size_t stride_;
  std::unique_ptr<char[]> memory_;
  char* first_ = nullptr;
  Job job_;
  bool ended_ = false;  // a job was the last or failed: only the one running jobs reads it
  std::atomic<bool> failed_{false};
  std::atomic<bool> memoryShort_{false};  // a job threw std::bad_alloc
  std::size_t submitted_ = 0, done_ = 0;  // counts of jobs
  std::size_t batch_ = 1;                 // jobs that wake the thread
  std::size_t awaited_ = 0;               // jobs that waitFor waits to be done
  bool stopping_ = false, draining_ = false;
  std::mutex mutex_;
  std::condition_variable jobSubmitted_, jobDone_;
  std::thread thread_;
};

}  // namespace reelwright::io
