// Inflating a deflate stream piece by piece, and the CRC-32 its bytes are checked by: the one
// inflate of the program (a BK2's entries, a gzipped or zipped ROM). zlib's everywhere, and
// ISA-L's, more than twice as fast, where the build knows it (Linux on x86-64) and the system
// has it, for a stream large enough to pay for loading it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace reelwright::zip {

enum class Engine { zlib, isal };

// The engines this build and this system have: zlib's, and ISA-L's when it can be loaded.
std::span<const Engine> engines();

// Inflated bytes from which ISA-L's inflate saves more time than loading it takes: loaded once
// a process, it pays for itself on one stream this long, or on the streams of several movies
// converted in one run that come to this much together (the break-even is measured in
// bench/README.md).
inline constexpr std::uint64_t kIsalWorthBytes = std::uint64_t{512} << 10;
// The shortest stream given ISA-L's inflate once it is loaded: a movie's small entries (its
// header, settings and subtitles) stay with zlib, whose state is much smaller to set up.
inline constexpr std::uint64_t kIsalStreamWorthBytes = std::uint64_t{16} << 10;

// How the engine of a stream is chosen: by its size, or one engine for every stream (ISA-L's
// where it can be had), as the tests choose to run through both.
enum class InflateChoice { bySize, zlib, isal };

// The choice a name gives ("zlib", "isal"), the one the front ends read from their settings;
// bySize for any other.
InflateChoice inflateChoiceNamed(std::string_view name);

// The engine for a stream of `inflatedBytes`, as `choice` says; by its size, where ISA-L's can be
// had: ISA-L's for a stream of kIsalWorthBytes on, and for one of kIsalStreamWorthBytes on once
// the bytes inflated so far in the process and this stream's come to kIsalWorthBytes; else
// zlib's.
Engine engineFor(std::uint64_t inflatedBytes, InflateChoice choice = InflateChoice::bySize);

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
  Inflater(Wrapping wrapping, Engine engine);
  ~Inflater();
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // Inflates from `input` into `output` until the input is used up, the output is full or the
  // stream ends.
  Step inflate(std::span<const char> input, std::span<char> output);
  // The CRC-32 of every byte inflated, once the stream has ended.
  std::uint32_t crc() const;

 private:
  Step inflateWithEngine(std::span<const char> input, std::span<char> output);

  struct State;
  std::unique_ptr<State> state_;
};

// The CRC-32 of zip and gzip (the reflected IEEE polynomial) of `bytes`, going on from `crc` (0
// for the first bytes).
std::uint32_t crc32(std::uint32_t crc, std::string_view bytes, Engine engine = Engine::zlib);

}  // namespace reelwright::zip
