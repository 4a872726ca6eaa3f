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

// Writes `text` to `sink`, as console text is written; false when it could not all be written.
inline bool writeText(Sink& sink, std::string_view text) {
  return sink.write(text.data(), text.size());
}

// A Source over a stream opened in binary mode, for the tests and the benchmarks, which hold
// their bytes in string streams; an exception from the stream is a failed read.
class StreamSource final : public Source {
 public:
  explicit StreamSource(std::istream& input) : input_(input) {}
  ReadResult read(char* bytes, std::size_t size) override;

 private:
  std::istream& input_;
};

// A Sink over a stream opened in binary mode, for the tests, the benchmarks and the fuzz
// targets; an exception from the stream is a failed write.
class StreamSink final : public Sink {
 public:
  explicit StreamSink(std::ostream& output) : output_(output) {}
  bool write(const char* bytes, std::size_t size) override;

 private:
  std::ostream& output_;
};

}  // namespace reelwright::io
