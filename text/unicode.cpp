#include "text/unicode.h"

namespace reelwright::text {
namespace {

constexpr bool continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

CodePoint codePointBeyondAscii(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  // The sequence's length, and the range its second byte must lie in (the first's other
  // bytes are always 80 to BF): E0 and F0 exclude overlong forms, ED the surrogates, F4 what
  // lies past U+10FFFF.
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  char32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {kReplacement, 1, false};
  }
  std::size_t taken = 1;
  for (; taken < length; ++taken) {
    if (at + taken >= text.size()) return {kReplacement, taken, true};
    const unsigned char next = byte(taken);
    const bool fits = taken == 1 ? next >= low && next <= high : continuation(next);
    if (!fits) return {kReplacement, taken, false};
    value = (value << 6) | (next & 0x3F);
  }
  return {value, length, false};
}

std::size_t writeUtf8(char32_t value, char* out) {
  if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) value = kReplacement;
  if (value < 0x80) {
    out[0] = static_cast<char>(value);
    return 1;
  }
  if (value < 0x800) {
    out[0] = static_cast<char>(0xC0 | (value >> 6));
    out[1] = static_cast<char>(0x80 | (value & 0x3F));
    return 2;
  }
  if (value < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (value >> 12));
    out[1] = static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (value & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (value >> 18));
  out[1] = static_cast<char>(0x80 | ((value >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((value >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (value & 0x3F));
  return 4;
}

void appendUtf8(std::string& text, char32_t value) {
  char bytes[4];
  text.append(bytes, writeUtf8(value, bytes));
}

bool isUnicodeWhitespace(char32_t value) {
  return (value >= 0x09 && value <= 0x0D) || value == 0x20 || value == 0x85 || value == 0xA0 ||
         value == 0x1680 || (value >= 0x2000 && value <= 0x200A) || value == 0x2028 ||
         value == 0x2029 || value == 0x202F || value == 0x205F || value == 0x3000;
}

std::string_view trimUnicodeWhitespace(std::string_view text) {
  while (!text.empty()) {
    const CodePoint point = codePointAt(text, 0);
    if (!isUnicodeWhitespace(point.value)) break;
    text.remove_prefix(point.bytes);
  }
  while (!text.empty()) {
    // The last character begins at the last byte that is not a continuation byte (a lead byte
    // is never one, so decoding goes the same from there as from the start); it is whitespace
    // only when it is a whole character ending the text.
    std::size_t last = text.size() - 1;
    while (last > 0 && text.size() - last < 4 && (text[last] & 0xC0) == 0x80) --last;
    const CodePoint point = codePointAt(text, last);
    if (last + point.bytes != text.size() || !isUnicodeWhitespace(point.value)) break;
    text.remove_suffix(point.bytes);
  }
  return text;
}

bool isUnicodeBlank(std::string_view text) { return trimUnicodeWhitespace(text).empty(); }

}  // namespace reelwright::text
