// The bytes of a gzip file, inflated as they are read: a ROM is often kept gzipped.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>

#include "io/byte_stream.h"
#include "zip/inflate.h"

namespace reelwright::zip {

// Inflates the gzip members of `compressed` one after another, checking each one's CRC-32 and
// size, as zlib's gzread reads a file made of several (`cat a.gz b.gz`); bytes after a member
// that do not begin another are ignored, as gzread ignores them. A read fails when the
// compressed bytes can't be read, are not a gzip stream, are broken or end early.
class GzipSource final : public io::Source {
 public:
  // Inflates with `engine`. Throws std::bad_alloc when the memory to inflate can't be had.
  GzipSource(io::Source& compressed, Engine engine);

  io::ReadResult read(char* bytes, std::size_t size) override;

 private:
  bool readMore();
  bool nextMember();

  io::Source& compressed_;
  Engine engine_;
  std::optional<Inflater> inflater_;
  std::unique_ptr<char[]> input_;
  std::span<const char> pending_;  // compressed bytes read and not inflated yet
  bool inputEnded_ = false;
  bool ended_ = false;
  bool failed_ = false;
};

}  // namespace reelwright::zip
