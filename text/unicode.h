// UTF-8 read as a UTF-16 string holds it, as BizHawk's text reader decodes a movie's entries:
// code points, their UTF-16 code units, and the whitespace .NET trims.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace reelwright::text {

// U+FFFD, what a decoder puts for bytes that are no character.
inline constexpr char32_t kReplacement = 0xFFFD;

// One code point of UTF-8 text: how many bytes it takes, and which it is. Bytes that are no
// well-formed character give U+FFFD, one for each maximal part of a sequence that could have
// begun one (a lone continuation byte, a sequence cut short, an overlong or surrogate lead), as
// .NET's decoder and the Unicode standard's practice read them.
struct CodePoint {
  char32_t value = 0;
  std::size_t bytes = 1;
  bool cut = false;  // U+FFFD for a sequence that the end of `text` cut short
};

// A character of two bytes or more, that begins at `at` of `text`.
CodePoint codePointBeyondAscii(std::string_view text, std::size_t at);

// The code point that begins at `at` of `text` (at < text.size()).
inline CodePoint codePointAt(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  return lead < 0x80 ? CodePoint{lead, 1, false} : codePointBeyondAscii(text, at);
}

// The UTF-16 code units of a code point: two beyond U+FFFF, else one.
constexpr std::size_t utf16Units(char32_t value) { return value > 0xFFFF ? 2 : 1; }

// Appends the UTF-8 bytes of `value` to `text`; a surrogate or a value past U+10FFFF as U+FFFD.
void appendUtf8(std::string& text, char32_t value);

// Writes the UTF-8 bytes of `value` at `out`, which has room for 4; returns how many.
std::size_t writeUtf8(char32_t value, char* out);

// True for the characters .NET's String.Trim removes: Char.IsWhiteSpace.
bool isUnicodeWhitespace(char32_t value);

// `text` without the Unicode whitespace at its start and end, as .NET's Trim leaves it.
std::string_view trimUnicodeWhitespace(std::string_view text);

// True when `text` is empty or nothing but Unicode whitespace: String.IsNullOrWhiteSpace.
bool isUnicodeBlank(std::string_view text);

}  // namespace reelwright::text
