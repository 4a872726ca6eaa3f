// ISA-L's inflate, for the one inflate primitive (zip/inflate.h): the part of it that is ISA-L's,
// loaded from the system when it is there. Where the build has no ISA-L, a stand-in that is
// never available.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace reelwright::zip {

class IsalInflate {
 public:
  struct Step {
    std::size_t taken = 0;
    std::size_t given = 0;
    bool ended = false;
    bool damaged = false;
  };
  IsalInflate();
  ~IsalInflate();
  // Whether the system has ISA-L: loads it the first time it is asked.
  static bool available();
  // Throws std::bad_alloc when its state (about 100 KiB) can't be had.
  void start(bool gzip);
  Step inflate(std::span<const char> input, std::span<char> output);
  // The CRC-32 of the bytes inflated, once the stream has ended.
  std::uint32_t crc() const;
  static std::uint32_t crc32(std::uint32_t crc, std::string_view bytes);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace reelwright::zip
