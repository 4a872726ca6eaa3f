// The bytes of a gzip file, inflated as they are read: a ROM is often kept gzipped.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <memory>

#include "io/byte_stream.h"

namespace reelwright::zip {

// Inflates the first gzip member of `compressed`, checking its CRC-32 and size. A read fails
// when the compressed bytes can't be read, are not a gzip stream, are broken or end early
// (damaged() then tells the last three apart from a failed read).
class GzipSource final : public io::Source {
 public:
  // Throws std::bad_alloc when its buffer can't be had.
  explicit GzipSource(io::Source& compressed);
  ~GzipSource() override;
  GzipSource(const GzipSource&) = delete;
  GzipSource& operator=(const GzipSource&) = delete;

  io::ReadResult read(char* bytes, std::size_t size) override;
  bool damaged() const { return damaged_; }

 private:
  bool refill();

  io::Source& compressed_;
  z_stream stream_{};
  std::unique_ptr<char[]> input_;
  bool inputEnded_ = false;
  bool ended_ = false;
  bool failed_ = false;
  bool damaged_ = false;
};

}  // namespace reelwright::zip
