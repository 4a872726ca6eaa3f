#include "translate/block_io.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <system_error>

namespace reelwright::translate {
namespace {

// Reads land on this alignment: the system copies into an unaligned buffer several times slower.
constexpr std::size_t kAlignment = 64;

constexpr std::size_t roundedUp(std::size_t bytes) {
  return (bytes + kAlignment - 1) / kAlignment * kAlignment;
}

// `count` blocks of `bytes`, each on an aligned address; empty when the memory can't be had.
BlockMemory blockMemory(std::size_t count, std::size_t bytes) {
  BlockMemory memory;
  memory.stride = roundedUp(bytes);
  memory.raw.reset(new (std::nothrow) char[count * memory.stride + kAlignment]);
  if (memory.raw) {
    const auto address = reinterpret_cast<std::uintptr_t>(memory.raw.get());
    memory.first = memory.raw.get() + (kAlignment - address % kAlignment) % kAlignment;
  }
  return memory;
}

// Starts `thread` running `work`, unless the system can't start one: the caller then does the
// work itself.
template <class Work>
void startThread(std::thread& thread, Work work) {
  try {
    thread = std::thread(work);
  } catch (const std::system_error&) {
  }
}

// `shape` with at least `fewest` blocks in its rings, and a line room no shorter than the start
// of a line that decides how it is translated and as aligned as the reads after it.
BlockShape usable(BlockShape shape, std::size_t fewest) {
  shape.slots = std::max(shape.slots, fewest);
  shape.lineRoom = roundedUp(std::max(shape.lineRoom, kShortestLineRoom));
  return shape;
}

}  // namespace

// The translation holds two read blocks at a time (one, and the next while the end of a line is
// carried over), so a ring of fewer would never let the reader fill one.
BlockReader::BlockReader(std::istream& input, const BlockShape& shape)
    : input_(input),
      shape_(usable(shape, 2)),
      memory_(blockMemory(shape_.slots, shape_.lineRoom + shape_.readBytes + kReadMargin)),
      read_(shape_.slots) {
  if (!ready()) return;
  // A movie that fits in the first read is converted without a thread, and without asking how
  // many cores there are, which costs the system more than converting a short movie.
  read_[0] = readBlock(0);
  produced_ = 1;
  if (shape.threaded && !read_[0].last && !read_[0].failed &&
      std::thread::hardware_concurrency() != 1) {
    startThread(thread_, [this] { readAhead(); });
  }
}

BlockReader::~BlockReader() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  blockFree_.notify_one();
  if (thread_.joinable()) thread_.join();
}

ReadBlock BlockReader::readBlock(std::size_t number) {
  ReadBlock block;
  block.data = memory_.first + (number % shape_.slots) * memory_.stride + shape_.lineRoom;
  input_.read(block.data, static_cast<std::streamsize>(shape_.readBytes));
  block.failed = input_.bad();
  block.size = block.failed ? 0 : static_cast<std::size_t>(input_.gcount());
  block.last = block.failed || input_.eof() || block.size < shape_.readBytes;
  return block;
}

void BlockReader::readAhead() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    blockFree_.wait(lock, [this] { return stopping_ || produced_ - released_ < shape_.slots; });
    if (stopping_) return;
    const std::size_t number = produced_;
    lock.unlock();
    const ReadBlock block = readBlock(number);
    lock.lock();
    read_[number % shape_.slots] = block;
    ++produced_;
    blockRead_.notify_one();
    if (block.last) return;
  }
}

ReadBlock BlockReader::next() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (consumed_ == produced_ && !thread_.joinable()) {
    // Read here: the first block was the last one read ahead, or there is no thread.
    lock.unlock();
    const ReadBlock block = readBlock(consumed_);
    lock.lock();
    read_[consumed_ % shape_.slots] = block;
    ++produced_;
  }
  blockRead_.wait(lock, [this] { return produced_ > consumed_; });
  return read_[consumed_++ % shape_.slots];
}

void BlockReader::release() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ++released_;
  }
  blockFree_.notify_one();
}

BlockWriter::BlockWriter(std::ostream& output, const BlockShape& shape, bool threaded)
    : output_(output),
      shape_(usable(shape, 1)),
      memory_(blockMemory(threaded ? shape_.slots : 1, shape_.writeBytes)),
      sizes_(threaded ? shape_.slots : 1) {
  if (ready() && threaded) startThread(thread_, [this] { writeBehind(); });
}

BlockWriter::~BlockWriter() { finish(); }

void BlockWriter::write(const char* bytes, std::size_t size) {
  if (failed() || size == 0) return;
  output_.write(bytes, static_cast<std::streamsize>(size));
  if (!output_) failed_.store(true, std::memory_order_relaxed);
}

void BlockWriter::writeBehind() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    blockHanded_.wait(lock, [this] { return stopping_ || handed_ > written_; });
    if (handed_ == written_) return;  // stopping, with everything written
    const std::size_t slot = written_ % sizes_.size();
    lock.unlock();
    write(memory_.first + slot * memory_.stride, sizes_[slot]);
    lock.lock();
    ++written_;
    blockWritten_.notify_one();
  }
}

char* BlockWriter::hand(std::size_t size) {
  if (!thread_.joinable()) {
    write(memory_.first, size);
    return memory_.first;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  sizes_[handed_ % sizes_.size()] = size;
  ++handed_;
  blockHanded_.notify_one();
  // The next slot is free once the block it held has been written.
  blockWritten_.wait(lock, [this] { return handed_ - written_ < sizes_.size(); });
  return memory_.first + (handed_ % sizes_.size()) * memory_.stride;
}

void BlockWriter::finish() {
  if (!thread_.joinable()) return;
  {
    // The thread writes every block handed before it stops.
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  blockHanded_.notify_one();
  thread_.join();
}

}  // namespace reelwright::translate
