// Where bytes are read from and written to: the caller opens the files and hands over a Source
// and a Sink, so nothing that reads or writes through them opens, inspects or closes a file.
#pragma once

#include <cstddef>
#include <istream>
#include <ostream>
#include <string_view>

namespace reelwright::io {

// What one read gave.
struct ReadResult {
  std::size_t size = 0;  // bytes read
  bool ended = false;    // the input has no more bytes after these
  bool failed = false;   // the read failed (an I/O error); `size` is then 0
};

// Bytes read in order.
class Source {
 public:
  virtual ~Source() = default;
  // Reads into `bytes` until `size` bytes are read or the input ends or fails. Never throws.
  virtual ReadResult read(char* bytes, std::size_t size) = 0;
};

// Where bytes are written, in order.
class Sink {
 public:
  virtual ~Sink() = default;
  // Writes all `size` bytes at `bytes`; false when they could not all be written. Never throws.
  virtual bool write(const char* bytes, std::size_t size) = 0;
};

// A Source over a stream opened in binary mode; an exception from the stream is a failed read.
// The bytes `taken` (already read from the stream, to see what it holds) are read first.
class StreamSource final : public Source {
 public:
  explicit StreamSource(std::istream& input, std::string_view taken = {})
      : input_(input), taken_(taken) {}
  ReadResult read(char* bytes, std::size_t size) override;

 private:
  std::istream& input_;
  std::string_view taken_;
};

// A Sink over a stream opened in binary mode; an exception from the stream is a failed write.
class StreamSink final : public Sink {
 public:
  explicit StreamSink(std::ostream& output) : output_(output) {}
  bool write(const char* bytes, std::size_t size) override;

 private:
  std::ostream& output_;
};

}  // namespace reelwright::io
