// A file read at any offset, for data whose index is at its end and is read first: the
// caller opens the file and hands this over, as it hands a Source over for reading in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace reelwright::io {

class RandomAccess {
 public:
  virtual ~RandomAccess() = default;
  // The file's size in bytes.
  virtual std::uint64_t size() const = 0;
  // Reads exactly `size` bytes at `offset` into `bytes`; false when they can't all be read.
  // Never throws.
  virtual bool readAt(std::uint64_t offset, char* bytes, std::size_t size) = 0;
  // The `size` bytes at `offset` where the file is held in memory, to be used in place of a
  // copy; empty where it is not, or they are not all in the file.
  virtual std::span<const char> heldAt(std::uint64_t /*offset*/, std::size_t /*size*/) const {
    return {};
  }
};

// A file read at offsets, read whole at once when it has at most kWholeFileBytes and is not
// held in memory already: its many small reads (an index, then each piece it points to) would
// each cost a call to the system, more than reading a short file once. When that read fails,
// every readAt fails.
class WholeWhenSmall final : public RandomAccess {
 public:
  // May throw std::bad_alloc.
  explicit WholeWhenSmall(RandomAccess& file);
  std::uint64_t size() const override { return size_; }
  bool readAt(std::uint64_t offset, char* bytes, std::size_t size) override;
  std::span<const char> heldAt(std::uint64_t offset, std::size_t size) const override;

 private:
  // Whether the `size` bytes at `offset` are in the file, and it can be read.
  bool holds(std::uint64_t offset, std::size_t size) const {
    return readable_ && offset <= size_ && size <= size_ - offset;
  }

  RandomAccess& file_;
  std::uint64_t size_ = 0;
  bool readable_ = true;
  std::span<const char> held_;     // the whole file, when it is in memory
  std::unique_ptr<char[]> whole_;  // the file, when it is small and was read here
};

inline constexpr std::uint64_t kWholeFileBytes = std::uint64_t{1} << 20;

}  // namespace reelwright::io
