#include "text/checksum.h"

#include <array>
#include <utility>

namespace reelwright::text {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kNotHex = -1;

// Value of each byte as a hex digit of either letter case, or kNotHex: the same answer as
// upper-casing the text and looking it up in kHexDigits, without a second copy of a value
// that may be megabytes long. A table lookup per character keeps such a value linear.
constexpr std::array<int, 256> makeDigitValues() {
  std::array<int, 256> values{};
  values.fill(kNotHex);
  for (int i = 0; i < 16; ++i) {
    const char digit = kHexDigits[i];
    values[static_cast<unsigned char>(digit)] = i;
    if (digit >= 'A') values[static_cast<unsigned char>(digit - 'A' + 'a')] = i;
  }
  return values;
}
constexpr std::array<int, 256> kDigitValues = makeDigitValues();

}  // namespace

HexBytes hexToBytes(std::string_view hexText) {
  if (hexText.size() % 2 != 0) return {.bytes = {}, .error = HexError::oddLength};
  // Sized once and filled by index: a value may be megabytes long, and appending byte by byte
  // would test the room for every byte.
  std::string bytes(hexText.size() / 2, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const int high = kDigitValues[static_cast<unsigned char>(hexText[2 * i])];
    const int low = kDigitValues[static_cast<unsigned char>(hexText[2 * i + 1])];
    if (high == kNotHex || low == kNotHex) return {.bytes = {}, .error = HexError::notHexDigit};
    bytes[i] = static_cast<char>(high * 16 + low);
  }
  return {.bytes = std::move(bytes)};
}

std::string base64Encode(const unsigned char* bytes, std::size_t length) {
  // Sized once and filled through a pointer, as hexToBytes is.
  std::string encoded((length + 2) / 3 * 4, '=');
  char* out = encoded.data();
  std::size_t i = 0;
  for (; i + 3 <= length; i += 3, out += 4) {
    const unsigned group =
        (unsigned{bytes[i]} << 16) | (unsigned{bytes[i + 1]} << 8) | bytes[i + 2];
    out[0] = kBase64Alphabet[(group >> 18) & 63];
    out[1] = kBase64Alphabet[(group >> 12) & 63];
    out[2] = kBase64Alphabet[(group >> 6) & 63];
    out[3] = kBase64Alphabet[group & 63];
  }
  const std::size_t rest = length - i;
  if (rest > 0) {
    // The last one or two bytes are filled with zero bits to a group of three; the "=" the
    // text was made of pads it to four characters.
    unsigned group = unsigned{bytes[i]} << 16;
    if (rest == 2) group |= unsigned{bytes[i + 1]} << 8;
    out[0] = kBase64Alphabet[(group >> 18) & 63];
    out[1] = kBase64Alphabet[(group >> 12) & 63];
    if (rest == 2) out[2] = kBase64Alphabet[(group >> 6) & 63];
  }
  return encoded;
}

}  // namespace reelwright::text
