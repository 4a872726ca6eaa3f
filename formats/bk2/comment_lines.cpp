#include "formats/bk2/comment_lines.h"

#include <array>
#include <cstdint>
#include <limits>

#include "text/unicode.h"

namespace reelwright::bk2 {
namespace {

constexpr std::string_view kMovieOrigin = "MovieOrigin .fm2 version ";
constexpr std::string_view kFceuxOrigin = "emuOrigin FCEUX version ";

bool allDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The whitespace .NET's number parsing allows around a number: tab to CR and space.
bool numberWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// `field` without that whitespace, and the NUL bytes .NET allows after a number.
std::string_view numberText(std::string_view field) {
  while (!field.empty() && numberWhite(field.front())) field.remove_prefix(1);
  while (!field.empty() && (numberWhite(field.back()) || field.back() == '\0')) {
    field.remove_suffix(1);
  }
  return field;
}

// int.Parse: an optional sign and decimal digits; nothing past an int's range.
std::optional<std::int32_t> parseInt32(std::string_view field) {
  std::string_view digits = numberText(field);
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (!allDigits(digits)) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : digits) {
    value = value * 10 + (c - '0');
    if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

// uint.Parse with NumberStyles.HexNumber: hex digits, no sign or prefix; nothing past 32 bits.
bool isHex32(std::string_view field) {
  const std::string_view digits = numberText(field);
  if (digits.empty()) return false;
  std::uint64_t value = 0;
  for (const char c : digits) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return false;
    value = value * 16 + static_cast<std::uint64_t>(digit);
    if (value > std::numeric_limits<std::uint32_t>::max()) return false;
  }
  return true;
}

}  // namespace

CommentLine readCommentLine(std::string_view line) {
  if (text::isUnicodeBlank(line)) return {CommentLine::Kind::blank, {}};
  if (line.starts_with(kMovieOrigin) && allDigits(line.substr(kMovieOrigin.size()))) {
    return {CommentLine::Kind::origin, {}};
  }
  if (line.starts_with(kFceuxOrigin) && allDigits(line.substr(kFceuxOrigin.size()))) {
    return {CommentLine::Kind::emuVersion, line.substr(kFceuxOrigin.size())};
  }
  return {CommentLine::Kind::comment, line};
}

std::optional<Subtitle> readSubtitleLine(std::string_view line) {
  // The first six fields, each ended by a space; the sixth may end the line.
  std::array<std::string_view, 6> fields;
  std::size_t at = 0;
  for (std::size_t field = 0; field < fields.size(); ++field) {
    const std::size_t space = line.find(' ', at);
    if (space == std::string_view::npos && field < fields.size() - 1) return std::nullopt;
    const std::size_t end = space == std::string_view::npos ? line.size() : space;
    fields[field] = line.substr(at, end - at);
    at = end == line.size() ? end : end + 1;
  }
  const std::optional<std::int32_t> frame = parseInt32(fields[1]);
  if (!frame || !parseInt32(fields[2]) || !parseInt32(fields[3]) || !parseInt32(fields[4]) ||
      !isHex32(fields[5])) {
    return std::nullopt;
  }
  const std::string_view message = fields[5].data() + fields[5].size() == line.data() + line.size()
                                       ? std::string_view()
                                       : line.substr(at);
  return Subtitle{*frame, text::trimUnicodeWhitespace(message)};
}

}  // namespace reelwright::bk2
