#include "zip/inflate.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <limits>
#include <new>
#include <string_view>

#include "zip/crc_folding.h"
#include "zip/inflate_isal.h"
#include "zip/zlib_memory.h"

namespace reelwright::zip {
namespace {

// zlib's window bits: the largest window, raw or with a gzip wrapper alone.
constexpr int kRawDeflate = -MAX_WBITS;
constexpr int kGzipOnly = MAX_WBITS + 16;

// The most bytes one zlib call is handed, its counts being 32 bits wide.
std::size_t zlibCount(std::size_t size) {
  return std::min<std::size_t>(size, std::numeric_limits<uInt>::max());
}

constexpr Engine kBoth[] = {Engine::zlib, Engine::isal};

// Bytes inflated so far in the process, by every stream of every engine.
std::atomic<std::uint64_t> inflatedSoFar{0};

// The CRC-32 of zlib's engine: folded where the processor can, zlib's for the rest.
std::uint32_t zlibCrc(std::uint32_t crc, const char* data, std::size_t size) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
#if REELWRIGHT_CRC_FOLDING
  if (size >= kFoldedBytes && canFoldCrc()) {
    const std::size_t folded = size & ~std::size_t{15};
    crc = ~foldCrc(~crc, bytes, folded);
    bytes += folded;
    size -= folded;
  }
#endif
  return static_cast<std::uint32_t>(crc32_z(crc, bytes, size));
}

}  // namespace

struct Inflater::State {
  Engine engine;
  z_stream zlib{};
  std::uint32_t crc = 0;  // zlib's: of the bytes inflated so far
  IsalInflate isal;
};

std::span<const Engine> engines() {
  return std::span<const Engine>(kBoth).first(IsalInflate::available() ? 2 : 1);
}

InflateChoice inflateChoiceNamed(std::string_view name) {
  if (name == "zlib") return InflateChoice::zlib;
  return name == "isal" ? InflateChoice::isal : InflateChoice::bySize;
}

Engine engineFor(std::uint64_t inflatedBytes, InflateChoice choice) {
  if (choice == InflateChoice::zlib) return Engine::zlib;
  const bool isal =
      choice == InflateChoice::isal || inflatedBytes >= kIsalWorthBytes ||
      (inflatedBytes >= kIsalStreamWorthBytes &&
       inflatedSoFar.load(std::memory_order_relaxed) + inflatedBytes >= kIsalWorthBytes);
  return isal && IsalInflate::available() ? Engine::isal : Engine::zlib;
}

Inflater::Inflater(Wrapping wrapping, Engine engine) : state_(std::make_unique<State>()) {
  state_->engine = engine;
  if (engine == Engine::isal) {
    state_->isal.start(wrapping == Wrapping::gzip);
    return;
  }
  allocateFromOperatorNew(state_->zlib);
  // zlib is linked into the program, so its header and library are of one version, and the
  // arguments are fixed: memory is all that can fail here.
  const int status =
      inflateInit2(&state_->zlib, wrapping == Wrapping::gzip ? kGzipOnly : kRawDeflate);
  assert(status == Z_OK || status == Z_MEM_ERROR);
  if (status != Z_OK) throw std::bad_alloc();
}

Inflater::~Inflater() {
  if (state_->engine == Engine::zlib) inflateEnd(&state_->zlib);
}

Inflater::Step Inflater::inflate(std::span<const char> input, std::span<char> output) {
  const Step step = inflateWithEngine(input, output);
  inflatedSoFar.fetch_add(step.given, std::memory_order_relaxed);
  return step;
}

Inflater::Step Inflater::inflateWithEngine(std::span<const char> input, std::span<char> output) {
  if (state_->engine == Engine::isal) {
    const IsalInflate::Step step = state_->isal.inflate(input, output);
    return {.taken = step.taken,
            .given = step.given,
            .status = step.damaged ? Status::damaged
                      : step.ended ? Status::ended
                                   : Status::more};
  }
  z_stream& zlib = state_->zlib;
  zlib.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  zlib.avail_in = static_cast<uInt>(zlibCount(input.size()));
  zlib.next_out = reinterpret_cast<Bytef*>(output.data());
  zlib.avail_out = static_cast<uInt>(zlibCount(output.size()));
  const uInt offered = zlib.avail_in, room = zlib.avail_out;
  // Z_FINISH: a stream that ends within this call needs no window of its own, which zlib
  // would otherwise allocate and copy the output into (a small entry, a short log); one that
  // does not end goes on as with Z_NO_FLUSH, reporting Z_BUF_ERROR.
  const int status = ::inflate(&zlib, Z_FINISH);
  Step step{.taken = offered - zlib.avail_in, .given = room - zlib.avail_out};
  state_->crc = zlibCrc(state_->crc, output.data(), step.given);
  if (status == Z_STREAM_END) {
    step.status = Status::ended;
  } else if (status == Z_MEM_ERROR) {
    step.status = Status::outOfMemory;
  } else if (status != Z_OK && status != Z_BUF_ERROR) {
    step.status = Status::damaged;
  }
  return step;
}

std::uint32_t Inflater::crc() const {
  return state_->engine == Engine::isal ? state_->isal.crc() : state_->crc;
}

std::uint32_t crc32(std::uint32_t crc, std::string_view bytes, Engine engine) {
  if (engine == Engine::isal) return IsalInflate::crc32(crc, bytes);
  return zlibCrc(crc, bytes.data(), bytes.size());
}

}  // namespace reelwright::zip
