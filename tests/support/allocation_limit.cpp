// Replaces the global operator new and delete of the test program (a replacement the language
// provides for) with ones over malloc and free that honour AllocationLimit and
// AllocationCounter.
#include "support/allocation_limit.h"

#include <cstdlib>
#include <limits>
#include <new>

namespace {
thread_local std::size_t largestAllowed = std::numeric_limits<std::size_t>::max();
thread_local bool counting = false;
thread_local std::size_t allocations = 0;
thread_local std::size_t failingAllocation = 0;
thread_local bool failingAfter = false;
}  // namespace

namespace reelwright::testing {

AllocationLimit::AllocationLimit(std::size_t largest) : saved_(largestAllowed) {
  largestAllowed = largest;
}

AllocationLimit::~AllocationLimit() { largestAllowed = saved_; }

AllocationCounter::AllocationCounter(std::size_t failing, bool everyLater) {
  counting = true;
  allocations = 0;
  failingAllocation = failing;
  failingAfter = everyLater;
}

AllocationCounter::~AllocationCounter() {
  counting = false;
  failingAllocation = 0;
  failingAfter = false;
}

std::size_t AllocationCounter::count() const { return allocations; }

}  // namespace reelwright::testing

namespace {

// Every form of operator new comes here, so that a sanitizer's own forms are replaced too.
void* allocate(std::size_t size) {
  ++allocations;
  const bool fails =
      counting && failingAllocation != 0 &&
      (allocations == failingAllocation || (failingAfter && allocations > failingAllocation));
  if (size <= largestAllowed && !fails) {
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  }
  throw std::bad_alloc();
}

void* allocateOrNull(std::size_t size) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocateOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocateOrNull(size);
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
