// The floors' ring of blocks: page-aligned blocks handed between two threads in order, as the
// converter's threads hand theirs. Shared by the I/O floor and the inflate floor.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace reelwright::bench {

struct Freed {
  void operator()(char* block) const { std::free(block); }
};
using Block = std::unique_ptr<char, Freed>;

inline Block aligned(std::size_t align, std::size_t bytes) {
  const std::size_t rounded = (bytes + align - 1) / align * align;
  return Block(static_cast<char*>(std::aligned_alloc(align, rounded)));
}

// A ring of blocks handed between two threads in order. A thread that has to wait sleeps until
// `batch` blocks are ready for it (or the other side has finished), and is woken only then, so
// that larger batches mean fewer sleeps and wake-ups.
class Ring {
 public:
  Ring(std::size_t slots, std::size_t batch, std::size_t align, std::size_t bytes)
      : slots_(slots), batch_(std::min(batch, slots)), blocks_(slots), sizes_(slots) {
    for (auto& block : blocks_) block = aligned(align, bytes);
  }
  char* block(std::size_t n) { return blocks_[n % slots_].get(); }
  std::size_t& size(std::size_t n) { return sizes_[n % slots_]; }
  // The producer waits for block n to be free; the consumer for it to be filled.
  void waitFree(std::size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (n < consumed_ + slots_) return;
    freeWanted_ = std::min(n + batch_ - 1, produced_ + slots_ - 1);
    changed_.wait(lock, [&] { return freeWanted_ < consumed_ + slots_; });
    freeWanted_ = kNone;
  }
  void filled() {
    bool wake = false;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      ++produced_;
      wake = filledWanted_ != kNone && filledWanted_ < produced_;
    }
    if (wake) changed_.notify_all();
  }
  // The producer fills no more blocks: a consumer waiting for a batch takes what there is.
  void finish() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      finished_ = true;
    }
    changed_.notify_all();
  }
  void waitFilled(std::size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (n < produced_) return;
    filledWanted_ = n + batch_ - 1;
    changed_.wait(lock, [&] { return filledWanted_ < produced_ || (finished_ && n < produced_); });
    filledWanted_ = kNone;
  }
  void emptied() {
    bool wake = false;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      ++consumed_;
      wake = freeWanted_ != kNone && freeWanted_ < consumed_ + slots_;
    }
    if (wake) changed_.notify_all();
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t slots_, batch_;
  std::vector<Block> blocks_;
  std::vector<std::size_t> sizes_;
  std::size_t produced_ = 0, consumed_ = 0;
  std::size_t freeWanted_ = kNone, filledWanted_ = kNone;  // the block a sleeping side waits for
  bool finished_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
};

}  // namespace reelwright::bench
