// BizHawk's reading of a BK2's text entries: a byte-order mark at the start chooses UTF-8,
// UTF-16 or UTF-32 (without one the text is UTF-8), and the text is what that decodes to.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "io/byte_stream.h"

namespace reelwright::bk2 {

enum class TextEncoding { utf8, utf16le, utf16be, utf32le, utf32be };

struct ByteOrderMark {
  TextEncoding encoding = TextEncoding::utf8;
  std::size_t size = 0;  // bytes of the mark, 0 without one
};

// The mark that the first bytes of an entry (its first four, where it has them) begin with, as
// .NET's reader looks for one: FE FF UTF-16 big-endian; FF FE UTF-16 little-endian, but FF FE
// 00 00 UTF-32 little-endian; EF BB BF UTF-8; 00 00 FE FF UTF-32 big-endian.
ByteOrderMark byteOrderMarkOf(std::string_view start);

// The text of `input` in UTF-8, its byte-order mark dropped: UTF-8 passed on as it is read,
// UTF-16 and UTF-32 decoded, a unit that is no character (a lone surrogate, a value past
// U+10FFFF, the odd bytes at the end) read as U+FFFD. Throws std::bad_alloc when the buffer of
// a UTF-16 or UTF-32 text can't be had.
class DecodedText final : public io::Source {
 public:
  explicit DecodedText(io::Source& input) : input_(input) {}
  io::ReadResult read(char* bytes, std::size_t size) override;

 private:
  bool start();
  bool fill();
  std::size_t decodeInto(char* out, std::size_t room);

  io::Source& input_;
  bool started_ = false;
  TextEncoding encoding_ = TextEncoding::utf8;
  bool inputEnded_ = false;
  // Bytes read from the input and not yet handed on: the start read to find the mark, then
  // the undecoded units of a UTF-16 or UTF-32 text.
  std::unique_ptr<char[]> raw_;
  std::size_t rawBegin_ = 0, rawEnd_ = 0, rawCapacity_ = 0;
  // The bytes of a character decoded but not yet handed on, for want of room.
  char carry_[4] = {};
  std::size_t carryBegin_ = 0, carryEnd_ = 0;
};

// `bytes`, a whole entry, decoded as DecodedText decodes it.
std::string decodedText(std::string_view bytes);

}  // namespace reelwright::bk2
