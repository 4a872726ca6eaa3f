// BizHawk's line ends: its text entries end their lines in CR LF, LF or CR alone, and it reads
// each of them as a line end.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "io/byte_stream.h"

namespace reelwright::bk2 {

// The lines of a text entry held whole: a UTF-8 byte-order mark dropped, each line ended by
// CR LF, LF or CR; a last line without an end is a line too.
std::vector<std::string_view> linesOf(std::string_view text);

// The bytes of `input` with every CR that ends a line alone (one not followed by LF) turned
// into LF, so that a reader splitting lines at LF (and dropping a CR before it) splits them
// where BizHawk does. A CR at the end of a read is kept, and decided by the next read: when the
// byte after it is not LF, that read begins with an LF, which makes the two a CR LF.
class LoneCrToLineFeed final : public io::Source {
 public:
  explicit LoneCrToLineFeed(io::Source& input) : input_(input) {}
  io::ReadResult read(char* bytes, std::size_t size) override;

 private:
  io::Source& input_;
  char next_ = 0;  // the byte of the input that comes next, when `haveNext_`
  bool haveNext_ = false;
  bool crPending_ = false;  // the last read ended in a CR, decided by the next byte
  bool inputEnded_ = false;
};

}  // namespace reelwright::bk2
