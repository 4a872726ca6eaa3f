#include "formats/bk2/entry_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "io/input_file.h"
#include "text/unicode.h"

namespace reelwright::bk2 {
namespace {

// Undecoded bytes read at a time from a UTF-16 or UTF-32 entry.
constexpr std::size_t kRawBytes = std::size_t{16} << 10;
// The bytes the mark is looked for in.
constexpr std::size_t kMarkBytes = 4;

std::uint32_t unitAt(const char* bytes, std::size_t size, bool bigEndian) {
  std::uint32_t unit = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[bigEndian ? i : size - 1 - i]);
    unit = (unit << 8) | byte;
  }
  return unit;
}

}  // namespace

ByteOrderMark byteOrderMarkOf(std::string_view start) {
  if (start.starts_with("\xFE\xFF")) return {TextEncoding::utf16be, 2};
  if (start.starts_with(std::string_view("\xFF\xFE\0\0", 4))) return {TextEncoding::utf32le, 4};
  if (start.starts_with("\xFF\xFE")) return {TextEncoding::utf16le, 2};
  if (start.starts_with("\xEF\xBB\xBF")) return {TextEncoding::utf8, 3};
  if (start.starts_with(std::string_view("\0\0\xFE\xFF", 4))) return {TextEncoding::utf32be, 4};
  return {};
}

// Reads the entry's first bytes and drops its mark.
bool DecodedText::start() {
  started_ = true;
  rawCapacity_ = kMarkBytes;
  raw_ = std::make_unique<char[]>(rawCapacity_);
  while (rawEnd_ < kMarkBytes && !inputEnded_) {
    const io::ReadResult got = input_.read(raw_.get() + rawEnd_, kMarkBytes - rawEnd_);
    if (got.failed) return false;
    rawEnd_ += got.size;
    inputEnded_ = got.ended;
  }
  const ByteOrderMark mark = byteOrderMarkOf(std::string_view(raw_.get(), rawEnd_));
  encoding_ = mark.encoding;
  rawBegin_ = mark.size;
  if (encoding_ != TextEncoding::utf8) {
    auto larger = std::make_unique<char[]>(kRawBytes);
    std::memcpy(larger.get(), raw_.get() + rawBegin_, rawEnd_ - rawBegin_);
    rawEnd_ -= rawBegin_;
    rawBegin_ = 0;
    raw_ = std::move(larger);
    rawCapacity_ = kRawBytes;
  }
  return true;
}

// Moves the undecoded bytes to the front and reads more after them.
bool DecodedText::fill() {
  std::memmove(raw_.get(), raw_.get() + rawBegin_, rawEnd_ - rawBegin_);
  rawEnd_ -= rawBegin_;
  rawBegin_ = 0;
  const io::ReadResult got = input_.read(raw_.get() + rawEnd_, rawCapacity_ - rawEnd_);
  if (got.failed) return false;
  rawEnd_ += got.size;
  inputEnded_ = got.ended;
  return true;
}

// Decodes the whole units held into `out`, as many as fit in `room`; a character that does
// not fit is kept in carry_.
std::size_t DecodedText::decodeInto(char* out, std::size_t room) {
  const bool bigEndian = encoding_ == TextEncoding::utf16be || encoding_ == TextEncoding::utf32be;
  const std::size_t unit =
      encoding_ == TextEncoding::utf16le || encoding_ == TextEncoding::utf16be ? 2 : 4;
  std::size_t written = 0;
  while (written < room && carryBegin_ == carryEnd_) {
    const std::size_t held = rawEnd_ - rawBegin_;
    if (held < unit && !inputEnded_) break;
    if (held == 0) break;
    char32_t value = text::kReplacement;
    std::size_t taken = std::min(unit, held);  // the odd bytes at the end are one U+FFFD
    if (held >= unit) {
      const char* const at = raw_.get() + rawBegin_;
      value = unitAt(at, unit, bigEndian);
      if (unit == 2 && value >= 0xD800 && value <= 0xDBFF) {
        // A high surrogate needs the low one after it, which may not have been read yet.
        if (held < 2 * unit && !inputEnded_) break;
        const std::uint32_t low = held >= 2 * unit ? unitAt(at + unit, unit, bigEndian) : 0;
        if (low >= 0xDC00 && low <= 0xDFFF) {
          value = 0x10000 + ((value - 0xD800) << 10) + (low - 0xDC00);
          taken = 2 * unit;
        } else {
          value = text::kReplacement;
        }
      }
    }
    rawBegin_ += taken;
    char bytes[4];
    const std::size_t length = text::writeUtf8(value, bytes);
    const std::size_t fits = std::min(length, room - written);
    std::memcpy(out + written, bytes, fits);
    written += fits;
    std::memcpy(carry_, bytes + fits, length - fits);
    carryBegin_ = 0;
    carryEnd_ = length - fits;
  }
  return written;
}

io::ReadResult DecodedText::read(char* bytes, std::size_t size) {
  std::size_t filled = 0;
  if (!started_ && size >= kMarkBytes) {
    // The first bytes are read where a UTF-8 entry's stay, so that they are not copied (nor
    // inflated in a piece of their own).
    started_ = true;
    const io::ReadResult got = input_.read(bytes, size);
    if (got.failed) return got;
    inputEnded_ = got.ended;
    const ByteOrderMark mark = byteOrderMarkOf(std::string_view(bytes, got.size));
    encoding_ = mark.encoding;
    if (encoding_ == TextEncoding::utf8) {
      std::memmove(bytes, bytes + mark.size, got.size - mark.size);
      filled = got.size - mark.size;
      if (filled < size && !inputEnded_) {
        const io::ReadResult more = input_.read(bytes + filled, size - filled);
        if (more.failed) return more;
        filled += more.size;
        inputEnded_ = more.ended;
      }
      return {.size = filled, .ended = inputEnded_};
    }
    rawCapacity_ = std::max(kRawBytes, got.size);
    raw_ = std::make_unique<char[]>(rawCapacity_);
    rawEnd_ = got.size - mark.size;
    std::memcpy(raw_.get(), bytes + mark.size, rawEnd_);
  }
  if (!started_ && !start()) return {.failed = true};
  // The bytes read to find the mark come first, then a UTF-8 entry's are read straight in.
  if (encoding_ == TextEncoding::utf8) {
    const std::size_t held = std::min(rawEnd_ - rawBegin_, size);
    if (held > 0) std::memcpy(bytes, raw_.get() + rawBegin_, held);
    rawBegin_ += held;
    filled = held;
    if (filled < size && !inputEnded_) {
      const io::ReadResult got = input_.read(bytes + filled, size - filled);
      if (got.failed) return got;
      filled += got.size;
      inputEnded_ = got.ended;
    }
    return {.size = filled, .ended = inputEnded_ && rawBegin_ == rawEnd_};
  }
  while (filled < size) {
    if (carryBegin_ < carryEnd_) {
      const std::size_t fits = std::min(carryEnd_ - carryBegin_, size - filled);
      std::memcpy(bytes + filled, carry_ + carryBegin_, fits);
      carryBegin_ += fits;
      filled += fits;
      continue;
    }
    const std::size_t decoded = decodeInto(bytes + filled, size - filled);
    filled += decoded;
    if (decoded > 0 || carryBegin_ < carryEnd_) continue;
    if (inputEnded_ && rawBegin_ == rawEnd_) break;
    if (!fill()) return {.failed = true};
  }
  const bool ended = inputEnded_ && rawBegin_ == rawEnd_ && carryBegin_ == carryEnd_;
  return {.size = filled, .ended = ended};
}

std::string decodedText(std::string_view bytes) {
  io::MemoryFile file(bytes);
  DecodedText decoded(file);
  std::string text;
  char block[4096];
  for (io::ReadResult got{}; !got.ended;) {
    got = decoded.read(block, sizeof block);
    if (got.failed) break;
    text.append(block, got.size);
  }
  return text;
}

}  // namespace reelwright::bk2
