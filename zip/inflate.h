// Inflating a deflate stream piece by piece, and the CRC-32 its bytes are checked by: the one
// inflate of the program (a BK2's entries, a gzipped or zipped ROM). zlib's everywhere, and
// ISA-L's where the build found it (Linux on x86-64), more than twice as fast; the fastest the
// build has is used unless the environment sets REELWRIGHT_INFLATE=zlib.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace reelwright::zip {

enum class Engine { zlib, isal };

// The engines this build has.
std::span<const Engine> engines();
// The engine inflating uses when none is named: the fastest this build has, or zlib when the
// environment variable REELWRIGHT_INFLATE is "zlib".
Engine defaultEngine();

// What the compressed bytes are: a raw deflate stream (a zip entry's), or a gzip file's first
// member, whose header is read and whose CRC-32 and size are checked by the inflater itself.
enum class Wrapping { raw, gzip };

class Inflater {
 public:
  enum class Status {
    more,         // the stream goes on: more input, or more room for output
    ended,        // the stream has ended (a gzip member's check held)
    damaged,      // not a stream of this wrapping, a broken one, or a gzip check that fails
    outOfMemory,  // the engine's memory could not be had
  };
  struct Step {
    std::size_t taken = 0;  // compressed bytes consumed
    std::size_t given = 0;  // bytes inflated into the output
    Status status = Status::more;
  };

  // Throws std::bad_alloc when the engine's state can't be had.
  explicit Inflater(Wrapping wrapping, Engine engine = defaultEngine());
  ~Inflater();
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // Inflates from `input` into `output` until the input is used up, the output is full or the
  // stream ends.
  Step inflate(std::span<const char> input, std::span<char> output);
  // The CRC-32 of every byte inflated, once the stream has ended.
  std::uint32_t crc() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The CRC-32 of zip and gzip (the reflected IEEE polynomial) of `bytes`, going on from `crc` (0
// for the first bytes).
std::uint32_t crc32(std::uint32_t crc, std::string_view bytes, Engine engine = defaultEngine());

}  // namespace reelwright::zip
