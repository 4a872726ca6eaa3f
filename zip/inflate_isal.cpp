#include "zip/inflate_isal.h"

#if REELWRIGHT_ISAL_LINKED
#include <isa-l/crc.h>
#else
#include <dlfcn.h>
#endif
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <limits>
#include <new>
#include <optional>

#include "io/byte_masks.h"

namespace reelwright::zip {
namespace {

struct Library {
  void (*inflateInit)(inflate_state*) = nullptr;
  int (*inflate)(inflate_state*) = nullptr;
  std::uint32_t (*crc32)(std::uint32_t, const unsigned char*, std::uint64_t) = nullptr;
};

#if REELWRIGHT_ISAL_LINKED
// Windows has no system ISA-L to load: the program links one in (built for mingw from Debian's
// source), and starting it costs nothing more.
const Library* library() {
  static constexpr Library kLinked{
      .inflateInit = isal_inflate_init, .inflate = isal_inflate, .crc32 = crc32_gzip_refl};
  return &kLinked;
}
#else
// ISA-L is loaded the first time a large stream is inflated, not linked: loading and binding a
// shared library at every start costs a short movie a tenth of its time, and a movie converts
// with zlib where the system has no ISA-L.
constexpr const char* kLibrary = "libisal.so.2";

template <class Function>
bool bind(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

const Library* library() {
  static const std::optional<Library> loaded = []() -> std::optional<Library> {
    void* const handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return std::nullopt;
    Library functions;
    if (!bind(handle, "isal_inflate_init", functions.inflateInit) ||
        !bind(handle, "isal_inflate", functions.inflate) ||
        !bind(handle, "crc32_gzip_refl", functions.crc32)) {
      dlclose(handle);
      return std::nullopt;
    }
    return functions;  // the library stays loaded for the rest of the process
  }();
  return loaded ? &*loaded : nullptr;
}
#endif

std::uint32_t isalCount(std::size_t size) {
  return static_cast<std::uint32_t>(
      std::min<std::size_t>(size, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

struct IsalInflate::State {
  inflate_state inflating;
};

IsalInflate::IsalInflate() = default;
IsalInflate::~IsalInflate() = default;

bool IsalInflate::available() { return library() != nullptr; }

void IsalInflate::start(bool gzip) {
  state_ = std::make_unique<State>();
  library()->inflateInit(&state_->inflating);
  // A raw stream's CRC-32 is computed by the inflate itself as it writes; a gzip member's is
  // checked against its trailer.
  state_->inflating.crc_flag = gzip ? ISAL_GZIP : ISAL_GZIP_NO_HDR;
}

IsalInflate::Step IsalInflate::inflate(std::span<const char> input, std::span<char> output) {
  inflate_state& state = state_->inflating;
  state.next_in = reinterpret_cast<std::uint8_t*>(const_cast<char*>(input.data()));
  state.avail_in = isalCount(input.size());
  state.next_out = reinterpret_cast<std::uint8_t*>(output.data());
  state.avail_out = isalCount(output.size());
  const std::uint32_t offered = state.avail_in, room = state.avail_out;
  const int status = library()->inflate(&state);
  io::masks::clearUpperVectorHalves();
  return {.taken = offered - state.avail_in,
          .given = room - state.avail_out,
          .ended = status >= 0 && state.block_state == ISAL_BLOCK_FINISH,
          .damaged = status < 0};
}

std::uint32_t IsalInflate::crc() const { return state_->inflating.crc; }

std::uint32_t IsalInflate::crc32(std::uint32_t crc, std::string_view bytes) {
  const std::uint32_t sum =
      library()->crc32(crc, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  io::masks::clearUpperVectorHalves();
  return sum;
}

}  // namespace reelwright::zip
