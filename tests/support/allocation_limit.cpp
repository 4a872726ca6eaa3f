// Replaces the global operator new and delete of the test program (a replacement the language
// provides for) with ones over malloc and free that honour AllocationLimit.
#include "support/allocation_limit.h"

#include <cstdlib>
#include <limits>
#include <new>

namespace {
thread_local std::size_t largestAllowed = std::numeric_limits<std::size_t>::max();
}  // namespace

namespace reelwright::testing {

AllocationLimit::AllocationLimit(std::size_t largest) : saved_(largestAllowed) {
  largestAllowed = largest;
}

AllocationLimit::~AllocationLimit() { largestAllowed = saved_; }

}  // namespace reelwright::testing

void* operator new(std::size_t size) {
  if (size <= largestAllowed) {
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  }
  throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }

void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
