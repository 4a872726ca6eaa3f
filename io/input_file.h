// An opened input file as the front end hands it over: read in order from where the last read
// ended, or at any offset where the file can seek. The program's files are the system's; the
// page's and the tests' are bytes in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "io/byte_stream.h"
#include "io/random_access.h"

namespace reelwright::io {

class InputFile : public Source, public RandomAccess {
 public:
  // The next read in order starts at `offset`; false where the file can't seek (a pipe, a
  // terminal), or the system refuses. Never throws.
  virtual bool seek(std::uint64_t offset) = 0;
};

// Bytes in memory as a file; they must outlive it.
class MemoryFile final : public InputFile {
 public:
  explicit MemoryFile(std::string_view bytes) : bytes_(bytes) {}
  ReadResult read(char* bytes, std::size_t size) override;
  bool seek(std::uint64_t offset) override;
  std::uint64_t size() const override { return bytes_.size(); }
  bool readAt(std::uint64_t offset, char* bytes, std::size_t size) override;
  std::span<const char> heldAt(std::uint64_t offset, std::size_t size) const override;

 private:
  // Whether the `size` bytes at `offset` are all in the file.
  bool holds(std::uint64_t offset, std::size_t size) const {
    return offset <= bytes_.size() && size <= bytes_.size() - offset;
  }

  std::string_view bytes_;
  std::size_t next_ = 0;
};

// The bytes `taken` (already read from `rest`, to see what it holds) and then the rest of it.
class AfterTaken final : public Source {
 public:
  AfterTaken(std::string_view taken, Source& rest) : taken_(taken), rest_(rest) {}
  ReadResult read(char* bytes, std::size_t size) override;

 private:
  std::string_view taken_;
  Source& rest_;
};

}  // namespace reelwright::io
