// Splitting a BKM movie into lines, in large reads, with the same rules on every platform.
#pragma once

#include <cstring>
#include <istream>
#include <memory>
#include <string>
#include <string_view>

namespace reelwright::translate {

// Bytes asked of the input per read. Lines are cut out of this buffer in place; only a line
// that crosses the end of a read is copied.
inline constexpr std::size_t kReadChunkBytes = std::size_t{1} << 20;

enum class ReadEnd {
  endOfInput,  // the whole input, up to its end or a Ctrl-Z byte, was handed over
  stopped,     // the handler asked to stop
  readError,   // the input failed before its end (an I/O error, a directory)
};

// Reads `input` (opened in binary mode) to its end and calls `handleLine(std::string_view)`
// for every line, in order, until the handler returns false. A line is the bytes up to the
// next LF, without the LF and without a CR directly before it; any other CR stays in the
// line. A 1A hex byte (Ctrl-Z) ends the input as if the file ended there. A last line
// without LF is handed over too; an empty last piece after the final LF is handed over as
// an empty line, as every other empty line is. The view is valid only during the call.
template <class HandleLine>
ReadEnd readLines(std::istream& input, HandleLine&& handleLine) {
  const std::unique_ptr<char[]> chunk(new char[kReadChunkBytes]);
  std::string carried;  // the start of a line that crosses the end of a read
  bool ended = false;
  while (!ended) {
    input.read(chunk.get(), static_cast<std::streamsize>(kReadChunkBytes));
    if (input.bad()) return ReadEnd::readError;
    auto size = static_cast<std::size_t>(input.gcount());
    ended = input.eof() || size < kReadChunkBytes;
    if (const void* ctrlZ = std::memchr(chunk.get(), 0x1A, size)) {
      size = static_cast<std::size_t>(static_cast<const char*>(ctrlZ) - chunk.get());
      ended = true;
    }

    const char* position = chunk.get();
    const char* const end = chunk.get() + size;
    while (const void* found =
               std::memchr(position, '\n', static_cast<std::size_t>(end - position))) {
      const char* lineFeed = static_cast<const char*>(found);
      std::string_view line(position, static_cast<std::size_t>(lineFeed - position));
      if (!carried.empty()) {
        carried.append(line);
        line = carried;
      }
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (!handleLine(line)) return ReadEnd::stopped;
      carried.clear();
      // A line of hundreds of megabytes is not kept in memory once it has been handled.
      if (carried.capacity() > 4 * kReadChunkBytes) std::string().swap(carried);
      position = lineFeed + 1;
    }
    carried.append(position, end);
  }
  if (!handleLine(std::string_view(carried))) return ReadEnd::stopped;
  return ReadEnd::endOfInput;
}

}  // namespace reelwright::translate
