// The conversion of the converting floor: the least a BK2 conversion does to the inflated log
// of a movie of the usual shape, and nothing else. One fixed layout for the whole log, taken
// from its LogKey (the gamepads it names, whether it has the console's group) and the length
// of its first frame line; every frame line of that length becomes its FM2 line by a vector
// shuffle of each gamepad's eight bytes into FM2's order over a copy of the line's fixed bytes
// (two gamepads a shuffle where the processor has AVX2, as the converter does).
// No line is checked beyond its length, its first "|" and its line end (a floor need not refuse
// what the converter refuses): the benchmark checks that its frame lines are the converter's.
// The FM2 goes out through write(2) in blocks of 256 KiB.
#pragma once

#include <immintrin.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "io/byte_masks.h"

namespace reelwright::bench {

class ConvertFloor {
 public:
  // With `neshawkFourScore`, a Four Score's P3 goes in FM2's second field and P2 in its third,
  // as NesHawk's movies have them.
  ConvertFloor(int output, bool neshawkFourScore)
      : output_(output), neshawkFourScore_(neshawkFourScore) {}

  // The FM2's header lines, before any frame line.
  void header(std::string_view text) { put(text.data(), text.size()); }

  // The next `size` inflated bytes of the log; a line that goes on past them is kept for the
  // next call.
  __attribute__((target("ssse3"))) void take(const char* bytes, std::size_t size) {
    const char* at = bytes;
    const char* const end = bytes + size;
    if (!carry_.empty()) {
      const void* lineFeed = std::memchr(at, '\n', size);
      if (lineFeed == nullptr) {
        carry_.append(at, size);
        return;
      }
      const char* next = static_cast<const char*>(lineFeed) + 1;
      carry_.append(at, next);
      line(carry_.data(), carry_.size());
      carry_.clear();
      at = next;
    }
    for (;;) {
      if (lineBytes_ != 0) {
        switch (pads_) {
          case 1:
            at = run<1>(at, end);
            break;
          case 2:
            at = wide_ ? runWide<2>(at, end) : run<2>(at, end);
            break;
          case 3:
            at = wide_ ? runWide<3>(at, end) : run<3>(at, end);
            break;
          default:
            at = wide_ ? runWide<4>(at, end) : run<4>(at, end);
            break;
        }
      }
      const void* lineFeed = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
      if (lineFeed == nullptr) break;
      const char* next = static_cast<const char*>(lineFeed) + 1;
      line(at, static_cast<std::size_t>(next - at));
      at = next;
    }
    carry_.assign(at, end);
  }

  // Writes what is left; false when a write failed.
  bool finish() {
    if (!carry_.empty()) line(carry_.data(), carry_.size());
    flush();
    return !failed_;
  }

 private:
  static constexpr std::size_t kOut = 256 << 10;

  // A line of any kind: the LogKey sets the layout, the first frame line its length.
  __attribute__((target("ssse3"))) void line(const char* bytes, std::size_t size) {
    const std::string_view text(bytes, size);
    if (text.starts_with("LogKey:")) {
      layout(text);
      return;
    }
    if (!text.starts_with("|") || pads_ == 0) return;
    if (lineBytes_ == 0) lineBytes_ = size;
    if (size >= first_ + 9 * pads_) frame(bytes);
  }

  void layout(std::string_view key) {
    console_ = key.find("Power") != std::string_view::npos;
    pads_ = 0;
    static constexpr std::string_view kUp[] = {"P1 Up", "P2 Up", "P3 Up", "P4 Up"};
    while (pads_ < 4 && key.find(kUp[pads_]) != std::string_view::npos) {
      ++pads_;
    }
    first_ = console_ ? 4 : 1;
    // The FM2 line: "|0|", each field and its "|" (a second, empty field for one gamepad), "|"
    // and CR LF.
    const std::size_t fields = pads_ == 1 ? 2 : pads_;
    std::string line = "|0|";
    for (std::size_t field = 0; field < fields; ++field) {
      if (field < pads_) fieldAt_[field] = line.size();
      line.append(field < pads_ ? "........|" : "|");
    }
    line += "|\r\n";
    if (pads_ == 4 && neshawkFourScore_) std::swap(fieldAt_[1], fieldAt_[2]);
    outBytes_ = line.size();
    template_.fill(0);
    std::memcpy(template_.data(), line.data(), line.size());
  }

  // Each gamepad's 16 bytes of the FM2 line: where they are read and written, and the rows of
  // its shuffle. Made in the order of the FM2 line, so that each 16 bytes write over the spill
  // of the last.
  struct Slots {
    std::array<std::size_t, 4> outAt{}, inAt{};
    alignas(32) std::array<std::array<char, 16>, 4> from{}, base{}, flip{};
  };

  Slots slots() const {
    static constexpr std::size_t kFrom[] = {3, 2, 1, 0, 4, 5, 6, 7};
    static constexpr char kFm2[] = "RLDUTSBA";
    Slots made;
    std::array<std::size_t, 4> byPlace{0, 1, 2, 3};
    for (std::size_t i = 1; i < pads_; ++i) {  // by field, the gamepads' few
      for (std::size_t j = i; j > 0 && fieldAt_[byPlace[j]] < fieldAt_[byPlace[j - 1]]; --j) {
        std::swap(byPlace[j], byPlace[j - 1]);
      }
    }
    for (std::size_t slot = 0; slot < pads_; ++slot) {
      const std::size_t pad = byPlace[slot];
      made.outAt[slot] = slot == 0 ? 0 : fieldAt_[pad];
      made.inAt[slot] = first_ + 9 * pad;
      for (std::size_t lane = 0; lane < 16; ++lane) {
        const std::size_t at = made.outAt[slot] + lane;
        made.base[slot][lane] = at < template_.size() ? template_[at] : 0;
        made.from[slot][lane] = static_cast<char>(0x80);
        const std::size_t button = at - fieldAt_[pad];
        if (at >= fieldAt_[pad] && button < 8) {
          made.from[slot][lane] = static_cast<char>(kFrom[button]);
          made.flip[slot][lane] = static_cast<char>(kFm2[button] ^ '.');
        }
      }
    }
    return made;
  }

  // The frame lines of the layout from `at`, one after another while they are of its length,
  // as long as 16 bytes can be read past each, `Lines` converting each batch. Each gamepad makes
  // 16 bytes of the FM2 line from 16 of the BizHawk line, in one shuffle: its eight buttons
  // moved from UDLRSsBA into FM2's RLDUTSBA ("." where released) and the fixed bytes after
  // them; the first gamepad's start at the line's start, with its "|0|". A later 16 bytes, and
  // the next line, write over what an earlier one wrote past its own. Returns where the first
  // line it did not take begins.
  template <class Lines>
  const char* runWith(const char* at, const char* end, const Lines& lines) {
    const std::size_t lineBytes = lineBytes_, outBytes = outBytes_;
    for (;;) {
      // Whole lines with 16 bytes to read after each, into the room left less two lines' (the
      // spill of the last).
      const auto left = static_cast<std::size_t>(end - at);
      const std::size_t room = (kOut - used_) / outBytes;
      const std::size_t count =
          std::min(left > 16 ? (left - 16) / lineBytes : 0, room > 2 ? room - 2 : 0);
      if (count == 0) {
        if (static_cast<std::size_t>(end - at) < lineBytes + 16) return at;
        flush();
        continue;
      }
      char* to = out_.get() + used_;
      const char* const stop = lines(at, to, count, lineBytes, outBytes);
      const std::size_t taken = static_cast<std::size_t>(stop - at) / lineBytes;
      used_ += taken * outBytes;
      at = stop;
      if (taken != count) return at;
    }
  }

  // A gamepad at a time, 16 bytes each, with SSSE3. Held in registers: a store through a char
  // pointer could change any member.
  template <std::size_t kPads>
  __attribute__((target("ssse3"))) const char* run(const char* at, const char* end) {
    const Slots made = slots();
    struct {
      __m128i from[kPads], base[kPads], flip[kPads];
      std::size_t outAt[kPads], inAt[kPads];
    } rows;
    for (std::size_t slot = 0; slot < kPads; ++slot) {
      rows.from[slot] = _mm_load_si128(reinterpret_cast<const __m128i*>(made.from[slot].data()));
      rows.base[slot] = _mm_load_si128(reinterpret_cast<const __m128i*>(made.base[slot].data()));
      rows.flip[slot] = _mm_load_si128(reinterpret_cast<const __m128i*>(made.flip[slot].data()));
      rows.outAt[slot] = made.outAt[slot];
      rows.inAt[slot] = made.inAt[slot];
    }
    return runWith(
        at, end,
        [&](const char* line, char* to, std::size_t count, std::size_t lineBytes,
            std::size_t outBytes) __attribute__((target("ssse3"))) {
          // Copies of the captured rows, which a store through a char pointer can't change.
          const auto [from, base, flip, outAt, inAt] = rows;
          const __m128i dots = _mm_set1_epi8('.');
          for (; count != 0; --count) {
            if (line[0] != '|' || line[lineBytes - 1] != '\n') break;
            for (std::size_t slot = 0; slot < kPads; ++slot) {
              const __m128i bytes =
                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + inAt[slot]));
              const __m128i moved = _mm_shuffle_epi8(bytes, from[slot]);
              const __m128i mapped = _mm_xor_si128(
                  base[slot], _mm_andnot_si128(_mm_cmpeq_epi8(moved, dots), flip[slot]));
              _mm_storeu_si128(reinterpret_cast<__m128i*>(to + outAt[slot]), mapped);
            }
            line += lineBytes;
            to += outBytes;
          }
          return line;
        });
  }

  // Two gamepads in one 32-byte shuffle, with AVX2, as the converter does where the processor
  // has it; a last gamepad alone in 16 bytes.
  template <std::size_t kPads>
  __attribute__((target("avx2"))) const char* runWide(const char* at, const char* end) {
    constexpr std::size_t kPairs = kPads / 2;
    const Slots made = slots();
    const auto pair = [&](const std::array<std::array<char, 16>, 4>& of, std::size_t slot)
        __attribute__((target("avx2"))) {
      return _mm256_inserti128_si256(
          _mm256_castsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(of[slot].data()))),
          _mm_load_si128(reinterpret_cast<const __m128i*>(of[slot + 1].data())), 1);
    };
    const auto one = [&](const std::array<std::array<char, 16>, 4>& of) {
      return _mm_load_si128(reinterpret_cast<const __m128i*>(of[kPads - 1].data()));
    };
    struct {
      __m256i from[kPairs], base[kPairs], flip[kPairs];
      std::size_t outAt[kPads], inAt[kPads];
      __m128i lastFrom, lastBase, lastFlip;
    } rows;
    for (std::size_t slot = 0; slot + 1 < kPads; slot += 2) {
      rows.from[slot / 2] = pair(made.from, slot);
      rows.base[slot / 2] = pair(made.base, slot);
      rows.flip[slot / 2] = pair(made.flip, slot);
    }
    for (std::size_t slot = 0; slot < kPads; ++slot) {
      rows.outAt[slot] = made.outAt[slot];
      rows.inAt[slot] = made.inAt[slot];
    }
    rows.lastFrom = one(made.from);
    rows.lastBase = one(made.base);
    rows.lastFlip = one(made.flip);
    return runWith(
        at, end,
        [&](const char* line, char* to, std::size_t count, std::size_t lineBytes,
            std::size_t outBytes) __attribute__((target("avx2"))) {
          // Copies of the captured rows, which a store through a char pointer can't change.
          const auto [from, base, flip, outAt, inAt, lastFrom, lastBase, lastFlip] = rows;
          const __m256i dots = _mm256_set1_epi8('.');
          for (; count != 0; --count) {
            if (line[0] != '|' || line[lineBytes - 1] != '\n') break;
            for (std::size_t slot = 0; slot + 1 < kPads; slot += 2) {
              const __m256i bytes = _mm256_inserti128_si256(
                  _mm256_castsi128_si256(
                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + inAt[slot]))),
                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + inAt[slot + 1])), 1);
              const __m256i moved = _mm256_shuffle_epi8(bytes, from[slot / 2]);
              const __m256i mapped = _mm256_xor_si256(
                  base[slot / 2],
                  _mm256_andnot_si256(_mm256_cmpeq_epi8(moved, dots), flip[slot / 2]));
              _mm_storeu_si128(reinterpret_cast<__m128i*>(to + outAt[slot]),
                               _mm256_castsi256_si128(mapped));
              _mm_storeu_si128(reinterpret_cast<__m128i*>(to + outAt[slot + 1]),
                               _mm256_extracti128_si256(mapped, 1));
            }
            if constexpr (kPads % 2 != 0) {
              const __m128i bytes =
                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + inAt[kPads - 1]));
              const __m128i moved = _mm_shuffle_epi8(bytes, lastFrom);
              const __m128i mapped = _mm_xor_si128(
                  lastBase,
                  _mm_andnot_si128(_mm_cmpeq_epi8(moved, _mm256_castsi256_si128(dots)), lastFlip));
              _mm_storeu_si128(reinterpret_cast<__m128i*>(to + outAt[kPads - 1]), mapped);
            }
            line += lineBytes;
            to += outBytes;
          }
          return line;
        });
  }

  // One frame line of the layout whatever its length, as a run of one.
  __attribute__((target("ssse3"))) void frame(const char* line) {
    if (kOut - used_ < 64) flush();
    char* const to = out_.get() + used_;
    std::memcpy(to, template_.data(), outBytes_);
    for (std::size_t pad = 0; pad < pads_; ++pad) {
      static constexpr char kFm2[] = "RLDUTSBA";
      static constexpr std::size_t kFrom[] = {3, 2, 1, 0, 4, 5, 6, 7};
      for (std::size_t button = 0; button < 8; ++button) {
        const char c = line[first_ + 9 * pad + kFrom[button]];
        to[fieldAt_[pad] + button] = c == '.' ? '.' : kFm2[button];
      }
    }
    used_ += outBytes_;
  }

  void put(const char* bytes, std::size_t size) {
    if (kOut - used_ < size) flush();
    std::memcpy(out_.get() + used_, bytes, size);
    used_ += size;
  }

  void flush() {
    if (used_ != 0 && write(output_, out_.get(), used_) != static_cast<ssize_t>(used_)) {
      failed_ = true;
    }
    used_ = 0;
  }

  int output_;
  bool neshawkFourScore_;
  // Two gamepads a shuffle where the processor has AVX2, asked as the converter asks (the
  // compiler's own query would link a constructor that asks the processor again at each start,
  // some 50 microseconds in a virtual machine).
  bool wide_ = io::masks::processorHas(io::masks::InstructionSet::avx2);
  bool failed_ = false;
  bool console_ = false;
  std::size_t pads_ = 0;
  std::size_t first_ = 0;      // where the first gamepad's buttons begin in a line
  std::size_t lineBytes_ = 0;  // of the first frame line, its line end included
  std::size_t outBytes_ = 0;
  std::array<std::size_t, 4> fieldAt_{};
  alignas(16) std::array<char, 48> template_{};
  std::string carry_;
  // Not cleared first: each byte is written before it is sent.
  std::unique_ptr<char[]> out_{new char[kOut]};
  std::size_t used_ = 0;
};

}  // namespace reelwright::bench
