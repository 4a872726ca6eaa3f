// A file the user dropped on the page or picked, read through the browser's File in the Web
// Worker the module runs in: a stream buffer that reads it in blocks with FileReaderSync at any
// offset, so that a movie of any size is read with one block of memory.
#pragma once

#include <cstdint>
#include <streambuf>
#include <vector>

namespace reelwright::web {

class BrowserFileBuffer final : public std::streambuf {
 public:
  // Reads the file the worker holds as number `file`.
  explicit BrowserFileBuffer(int file);
  std::uint64_t size() const { return size_; }

 protected:
  int_type underflow() override;
  std::streamsize xsgetn(char* bytes, std::streamsize count) override;
  pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                   std::ios_base::openmode which) override;
  pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

 private:
  // Reads `size` bytes at `offset` into `bytes`, or throws std::ios_base::failure when the
  // browser can't (the file was changed or removed since it was dropped): the stream then
  // reports a failed read, not an end.
  void readAt(std::uint64_t offset, char* bytes, std::size_t size) const;
  std::uint64_t position() const;

  int file_;
  std::uint64_t size_;
  std::uint64_t blockStart_ = 0;  // the file offset of the buffer's first byte
  std::vector<char> block_;
};

}  // namespace reelwright::web
