// A file the user dropped on the page or picked, read through the browser's File in the Web
// Worker the module runs in, in order or at any offset: a small read is served from one block
// read ahead (by the page's reader worker, or with FileReaderSync), so that a movie of any size
// is read with one block of memory.
#pragma once

#include <cstdint>
#include <vector>

#include "io/input_file.h"

namespace reelwright::web {

class BrowserFile final : public io::InputFile {
 public:
  // Reads the file the worker holds as number `file`.
  explicit BrowserFile(int file);
  io::ReadResult read(char* bytes, std::size_t size) override;
  bool seek(std::uint64_t offset) override;
  std::uint64_t size() const override { return size_; }
  // False when the browser can't read the bytes (the file was changed or removed since it was
  // dropped): a failed read, not an end.
  bool readAt(std::uint64_t offset, char* bytes, std::size_t size) override;

 private:
  // Reads `size` bytes at `offset` from the browser, a block at a time.
  bool readDirect(std::uint64_t offset, char* bytes, std::size_t size) const;

  int file_;
  std::uint64_t size_;
  std::size_t blockLimit_;        // the most read at a time, and the block's size
  std::uint64_t next_ = 0;        // where the next read in order starts
  std::uint64_t blockStart_ = 0;  // the file offset of the block's first byte
  std::size_t blockBytes_ = 0;    // the bytes the block holds
  std::vector<char> block_;
};

}  // namespace reelwright::web
