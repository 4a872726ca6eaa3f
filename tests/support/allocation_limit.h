// Test support: makes allocations fail, as they would on a machine short of memory.
#pragma once

#include <cstddef>

namespace reelwright::testing {

// While alive, every operator new on this thread of more than `largest` bytes throws
// std::bad_alloc (and a nothrow one returns null).
class AllocationLimit {
 public:
  explicit AllocationLimit(std::size_t largest);
  ~AllocationLimit();
  AllocationLimit(const AllocationLimit&) = delete;
  AllocationLimit& operator=(const AllocationLimit&) = delete;

 private:
  std::size_t saved_;
};

// While alive, counts the operator new calls on this thread, and makes call number `failing`
// (counted from 1; 0 for none) fail as AllocationLimit makes a large one fail, and with
// `everyLater` each call after it too, as when memory stays short.
class AllocationCounter {
 public:
  explicit AllocationCounter(std::size_t failing = 0, bool everyLater = false);
  ~AllocationCounter();
  AllocationCounter(const AllocationCounter&) = delete;
  AllocationCounter& operator=(const AllocationCounter&) = delete;

  // The calls counted so far, the failed one included.
  std::size_t count() const;
};

}  // namespace reelwright::testing
