// Test support: makes larger allocations fail, as they would on a machine short of memory.
#pragma once

#include <cstddef>

namespace reelwright::testing {

// While alive, every operator new of more than `largest` bytes on this thread throws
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

}  // namespace reelwright::testing
