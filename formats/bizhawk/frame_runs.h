// Frame lines converted in runs, for both of BizHawk's formats: while each line is like the
// first (as long, with its line end in the same place, no control character in it, and the
// bytes its shape fixes in place), it is converted 16 bytes at a time by a byte shuffle, a
// compare against "." and an XOR, instead of a field at a time (two blocks of 16 at once where
// the processor has AVX2). One test of each line's bytes and its line end, a compare a byte,
// proves all of that.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "fm2/fm2_writer.h"
#include "formats/bizhawk/field_masks.h"

namespace reelwright::bizhawk {

// One byte of an FM2 frame line as a run makes it: the byte at `source` of the BizHawk line,
// compared with `match`, gives `base` when they are equal and `base ^ flip` when not; a lane
// without a source is always `base`.
struct RunLane {
  static constexpr std::size_t kNoSource = SIZE_MAX;
  std::size_t source = kNoSource;
  std::uint8_t match = 0;
  std::uint8_t base = 0;
  std::uint8_t flip = 0;
};

// A byte that every line of a run holds at `position` (a "|" between groups, a command that is
// not pressed), without which its lanes would not mean what they say.
struct FixedByte {
  std::size_t position = 0;
  char byte = 0;
};

// The lengths of the lines that runs take, their line end left out: a line and its line end
// are read in at most three blocks of 16 bytes; one shorter than 16 bytes (one gamepad's,
// "|..|UDLRSsBA|") in one block that reaches into the next line, which its test leaves out.
inline constexpr std::size_t kShortestRunLine = 8;
inline constexpr std::size_t kLongestRunLine = 46;

// The first line of a run: its bytes before its line end, and whether that is CR LF.
struct RunLine {
  std::size_t content = 0;
  bool crLf = false;
};

// The line at `begin` as the first of a run: kShortestRunLine to kLongestRunLine bytes, "|"
// first, and ending in LF or CR LF within `end`; nothing when it is not one.
std::optional<RunLine> runLineAt(const char* begin, const char* end);

// The lanes of a "|" (or another byte that never changes) and of a button field's "." or letter.
RunLane fixedLane(char byte);
RunLane buttonLane(std::size_t source, char letter);

class FrameRuns {
 public:
  // The runs of frame lines whose FM2 line is `lanes` (its line end included) and which hold
  // `fixed`, for lines of `content` bytes (0: any length, when `fixed` is empty). Nothing when
  // that shape can't be run: the lanes need more than four blocks of 16 bytes whose sources
  // each lie within 16 bytes, or a fixed byte lies outside lines of that length.
  static std::optional<FrameRuns> make(const std::vector<RunLane>& lanes,
                                       const std::vector<FixedByte>& fixed,
                                       std::size_t content = 0);

  // Converts the frame lines from `begin`, the first of them `first` (runLineAt), for as long as
  // each is like the first; none when the first is not of the length given to make, where one
  // was given, or where the processor can't shuffle bytes. Returns where the first line it did
  // not convert begins: `begin` when it converted none. The kReadMargin bytes after `end` are
  // read.
  const char* convert(const char* begin, const char* end, const RunLine& first,
                      fm2::Fm2Writer& output) const;

  // The blocks a shape is converted in, and where each is read and written.
  // Four: a NesHawk Four Score's FM2 line takes P1, P3, P2 and P4 from four places of its line.
  static constexpr std::size_t kMostBlocks = 4;
  struct Blocks {
    std::array<masks::ByteMap, kMostBlocks> maps{};
    std::array<std::size_t, kMostBlocks> in{};
    std::array<std::size_t, kMostBlocks> out{};
    std::size_t count = 0;
    std::size_t outBytes = 0;     // of the FM2 line
    std::size_t roomPerLine = 0;  // written for each line: the end of its last block
    // The lanes of a button, a bit each, in lines of one length; none in lines of any length,
    // whose lanes take any printable byte.
    std::uint64_t buttons = 0;
    // The byte each place of a line must hold, where one is fixed there; 0 where none is.
    std::array<std::uint8_t, kLongestRunLine> fixed{};
  };

 private:
  Blocks blocks_;
  std::size_t content_ = 0;
};

}  // namespace reelwright::bizhawk
