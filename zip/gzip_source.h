// The bytes of a gzip file, inflated as they are read: a ROM is often kept gzipped.
#pragma once

#include <cstddef>
#include <memory>
#include <span>

#include "io/byte_stream.h"
#include "zip/inflate.h"

namespace reelwright::zip {

// Inflates the first gzip member of `compressed`, checking its CRC-32 and size. A read fails
// when the compressed bytes can't be read, are not a gzip stream, are broken or end early
// (damaged() then tells the last three apart from a failed read).
class GzipSource final : public io::Source {
 public:
  // Inflates with `engine`; a gzipped ROM is small, so zlib's unless the environment chooses.
  // Throws std::bad_alloc when the memory to inflate can't be had.
  explicit GzipSource(io::Source& compressed, Engine engine = engineFor(0));

  io::ReadResult read(char* bytes, std::size_t size) override;
  bool damaged() const { return damaged_; }

 private:
  io::Source& compressed_;
  Inflater inflater_;
  std::unique_ptr<char[]> input_;
  std::span<const char> pending_;  // compressed bytes read and not inflated yet
  bool inputEnded_ = false;
  bool ended_ = false;
  bool failed_ = false;
  bool damaged_ = false;
};

}  // namespace reelwright::zip
