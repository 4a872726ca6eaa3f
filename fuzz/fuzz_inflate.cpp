// Fuzzing the one inflate primitive: any bytes, as a raw deflate stream and as a gzip file,
// handed over in pieces of any size. Every stream zlib inflates to its end, each other engine
// the build and the system have inflates to its end with the same bytes; where both end, the
// bytes are the same. (ISA-L accepts some Huffman code sets zlib refuses as invalid, found by
// this target: no deflate encoder writes them, and a zip entry's CRC-32 refuses such a stream
// that was not made for it.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "zip/inflate.h"

namespace {

using reelwright::zip::Engine;
using reelwright::zip::Inflater;
using reelwright::zip::Wrapping;

struct Inflated {
  std::string bytes;
  Inflater::Status status = Inflater::Status::more;
};

// At most this many bytes are inflated, so that a stream of a few bytes that inflates to
// gigabytes ends the run in time; every engine stops at the same place.
constexpr std::size_t kMostOutput = std::size_t{4} << 20;

Inflated inflateAll(Engine engine, Wrapping wrapping, std::span<const char> input,
                    std::size_t piece) {
  Inflater inflater(wrapping, engine);
  Inflated result;
  std::vector<char> room(piece);
  for (int stalled = 0; stalled < 2 && result.bytes.size() < kMostOutput;) {
    const Inflater::Step step = inflater.inflate(input, room);
    input = input.subspan(step.taken);
    result.bytes.append(room.data(), step.given);
    result.status = step.status;
    if (step.status != Inflater::Status::more) break;
    stalled = step.taken == 0 && step.given == 0 ? stalled + 1 : 0;
  }
  if (result.bytes.size() > kMostOutput) result.bytes.resize(kMostOutput);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the wrapping and the size of the output pieces.
  const Wrapping wrapping = data[0] & 1 ? Wrapping::gzip : Wrapping::raw;
  const std::size_t piece = std::size_t{1} << (data[0] >> 4);
  const std::span<const char> input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::span<const Engine> engines = reelwright::zip::engines();
  const Inflated first = inflateAll(engines[0], wrapping, input, piece);
  for (const Engine engine : engines.subspan(1)) {
    const Inflated other = inflateAll(engine, wrapping, input, piece);
    const bool zlibEnded = first.status == Inflater::Status::ended;
    const bool otherEnded = other.status == Inflater::Status::ended;
    if ((zlibEnded && !otherEnded) || (zlibEnded && otherEnded && first.bytes != other.bytes)) {
      std::abort();
    }
  }
  return 0;
}
