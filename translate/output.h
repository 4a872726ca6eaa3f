// Writing FM2 text: every write goes straight to the stream's buffer, and a short write
// marks the stream bad so the translation can tell a full disk from success.
#pragma once

#include <ostream>
#include <string_view>

namespace reelwright::translate {

// The FM2 line end, whatever the platform.
inline constexpr std::string_view kLineEnd = "\r\n";

// Writes `text` to `output` unchanged; sets badbit on `output` when not all of it was taken.
inline void writeText(std::ostream& output, std::string_view text) {
  const auto size = static_cast<std::streamsize>(text.size());
  if (output.rdbuf()->sputn(text.data(), size) != size) output.setstate(std::ios::badbit);
}

// Writes `text` followed by the FM2 line end.
inline void writeLine(std::ostream& output, std::string_view text) {
  writeText(output, text);
  writeText(output, kLineEnd);
}

}  // namespace reelwright::translate
