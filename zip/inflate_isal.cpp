#include "zip/inflate_isal.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <limits>
#include <new>

namespace reelwright::zip {
namespace {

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

void IsalInflate::start(bool gzip) {
  state_ = std::make_unique<State>();
  isal_inflate_init(&state_->inflating);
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
  const int status = isal_inflate(&state);
  return {.taken = offered - state.avail_in,
          .given = room - state.avail_out,
          .ended = status >= 0 && state.block_state == ISAL_BLOCK_FINISH,
          .damaged = status < 0};
}

std::uint32_t IsalInflate::crc() const { return state_->inflating.crc; }

std::uint32_t IsalInflate::crc32(std::uint32_t crc, std::string_view bytes) {
  return crc32_gzip_refl(crc, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

}  // namespace reelwright::zip
