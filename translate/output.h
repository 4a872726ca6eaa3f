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

// Room for `count` bytes in the buffer behind `output`, or nullptr when it has less; bytes
// placed there are written by advanceOutput.
inline char* reserveOutput(std::ostream& output, std::size_t count) {
  std::streambuf& buffer = *output.rdbuf();
  char* const next = detail::PutArea::next(buffer);
  if (next == nullptr || static_cast<std::size_t>(detail::PutArea::end(buffer) - next) < count) {
    return nullptr;
  }
  return next;
}

// Commits `count` bytes placed at the pointer reserveOutput returned.
inline void advanceOutput(std::ostream& output, std::size_t count) {
  detail::PutArea::advance(*output.rdbuf(), static_cast<int>(count));
}

// Writes `text` to `output` unchanged; sets badbit on `output` when not all of it was taken.
// A frame line is nearly every line of a movie, so the usual write is a copy of a few dozen
// bytes into the buffer, with no virtual call; only a full buffer goes through sputn.
inline void writeText(std::ostream& output, std::string_view text) {
  if (!text.empty() && text.size() <= detail::kDirectCopyLimit) {
    if (char* room = reserveOutput(output, text.size())) {
      std::memcpy(room, text.data(), text.size());
      advanceOutput(output, text.size());
      return;
    }
  }
  const auto size = static_cast<std::streamsize>(text.size());
  if (output.rdbuf()->sputn(text.data(), size) != size) output.setstate(std::ios::badbit);
}

// Writes `text` followed by the FM2 line end.
inline void writeLine(std::ostream& output, std::string_view text) {
  writeText(output, text);
  writeText(output, kLineEnd);
}

}  // namespace reelwright::translate
