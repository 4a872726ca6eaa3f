// Test support: the block forms every reading and translation test runs in, and stream buffers
// that fail the way files do.
#pragma once

#include <algorithm>
#include <ios>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <utility>

#include "io/block_shape.h"

namespace reelwright::testing {

// The forms of reading and translating: in one thread with the blocks of the tool, and with the
// movie read ahead and the FM2 written behind through rings of small blocks with the shortest
// room before them, so that lines cross blocks everywhere, every line longer than 64 bytes is
// taken in pieces or gathered, and the threads hand blocks over all the time; the last asks for
// rings too small to turn, and must get the smallest that works.
inline const io::BlockShape kForms[] = {
    {.threaded = false},
    {.readBytes = 100, .writeBytes = 64, .lineRoom = 0, .slots = 3, .threaded = true},
    {.readBytes = 100, .writeBytes = 64, .lineRoom = 0, .slots = 1, .threaded = true},
};

// Fails like a file on a full disk: it takes bytes until `room` of them have been taken, and of
// a write that does not fit only the part that does.
class FullDiskBuffer : public std::streambuf {
 public:
  explicit FullDiskBuffer(std::streamsize room) : room_(room) {}
  std::streamsize taken() const { return taken_; }

 protected:
  std::streamsize xsputn(const char*, std::streamsize count) override {
    const std::streamsize fits = std::min(count, room_ - taken_);
    taken_ += fits;
    return fits;
  }
  int_type overflow(int_type c) override {
    return xsputn(nullptr, 1) == 1 ? traits_type::not_eof(c) : traits_type::eof();
  }

 private:
  std::streamsize room_;
  std::streamsize taken_ = 0;
};

// Hands out `bytes`, then fails the way a file stream does on an I/O error.
class FailingReadBuffer : public std::streambuf {
 public:
  explicit FailingReadBuffer(std::string bytes) : bytes_(std::move(bytes)) {
    setg(bytes_.data(), bytes_.data(), bytes_.data() + bytes_.size());
  }

 protected:
  int_type underflow() override { throw std::runtime_error("read error"); }

 private:
  std::string bytes_;
};

}  // namespace reelwright::testing
