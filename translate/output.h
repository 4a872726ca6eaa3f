// Writing FM2 text: pieces are copied straight into the stream's buffer, and a short write
// marks the stream bad so the translation can tell a full disk from success.
#pragma once

#include <cstring>
#include <ostream>
#include <streambuf>
#include <string_view>

namespace reelwright::translate {

// The FM2 line end, whatever the platform.
inline constexpr std::string_view kLineEnd = "\r\n";

namespace detail {

// A stream buffer keeps its put area protected. A pointer to a protected member taken through
// a derived class may be applied to any stream buffer, which is how this reaches the put area
// of the buffer behind any ostream: the same thing std::streambuf::sputc does inline.
struct PutArea : std::streambuf {
  static char* next(std::streambuf& buffer) { return (buffer.*&PutArea::pptr)(); }
  static char* end(std::streambuf& buffer) { return (buffer.*&PutArea::epptr)(); }
  static void advance(std::streambuf& buffer, int count) { (buffer.*&PutArea::pbump)(count); }
};

// Pieces up to this size are copied into the put area when they fit.
inline constexpr std::size_t kDirectCopyLimit = 4096;

}  // namespace detail

// Bytes are placed straight into a stream buffer's put area: when hasRoom says they fit, they
// are copied to nextOutput and committed with advanceOutput. Callers take the buffer from the
// stream once, as to the compiler a byte stored into the put area could be the stream's own
// pointer to its buffer, which it would then load again.
inline bool hasRoom(std::streambuf& buffer, std::size_t count) {
  return static_cast<std::size_t>(detail::PutArea::end(buffer) - detail::PutArea::next(buffer)) >=
         count;
}

inline char* nextOutput(std::streambuf& buffer) { return detail::PutArea::next(buffer); }

inline void advanceOutput(std::streambuf& buffer, std::size_t count) {
  detail::PutArea::advance(buffer, static_cast<int>(count));
}

// Writes `text` to `output`, whose buffer is `buffer`, unchanged; sets badbit on `output`
// when not all of it was taken. A frame line is nearly every line of a movie, so the usual
// write is a copy of a few dozen bytes into the buffer, with no virtual call; only a full
// buffer goes through sputn.
inline void writeText(std::ostream& output, std::streambuf& buffer, std::string_view text) {
  if (!text.empty() && text.size() <= detail::kDirectCopyLimit && hasRoom(buffer, text.size())) {
    std::memcpy(nextOutput(buffer), text.data(), text.size());
    advanceOutput(buffer, text.size());
    return;
  }
  const auto size = static_cast<std::streamsize>(text.size());
  if (buffer.sputn(text.data(), size) != size) output.setstate(std::ios::badbit);
}

// Writes `text` to `output` unchanged; sets badbit on `output` when not all of it was taken.
inline void writeText(std::ostream& output, std::string_view text) {
  writeText(output, *output.rdbuf(), text);
}

// Writes `text` followed by the FM2 line end.
inline void writeLine(std::ostream& output, std::string_view text) {
  writeText(output, text);
  writeText(output, kLineEnd);
}

}  // namespace reelwright::translate
