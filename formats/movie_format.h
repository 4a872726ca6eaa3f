// Each movie format behind one interface: the front end holds a table of formats, asks each in
// turn whether it recognises the movie, and converts the movie through the one that does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/outcome.h"
#include "io/block_shape.h"
#include "io/byte_stream.h"
#include "io/input_file.h"

namespace reelwright::formats {

// The most first bytes of a movie that a format, or a ROM image given in its place, is told by.
inline constexpr std::size_t kSignatureBytes = 64;

// An opened movie file, as the front end hands it to a format.
struct MovieFile {
  io::InputFile& file;     // its first bytes, `start`, are read already
  std::string_view start;  // at most kSignatureBytes, fewer in a shorter file
  std::string_view path;   // the path it was opened by, for its name
  bool regularFile;        // false for a pipe, a terminal or a device
  std::optional<std::uint64_t> size = std::nullopt;  // its bytes, for a regular file
};

// A movie its format accepted, with all it needs to be converted; it reads from the file it was
// prepared from, which must stay open.
class PreparedMovie {
 public:
  virtual ~PreparedMovie() = default;
  // Converts the movie into `output` in the blocks and threads of `shape`, and returns its
  // outcome.
  virtual Outcome convert(io::Sink& output, const io::BlockShape& shape) = 0;
  // Puts in `hashes` the hex digits of each hash the movie names its ROM by, as its header
  // gives them (none when it names none). Returns why the movie can't be read to find them, or
  // nothing. May throw std::bad_alloc.
  virtual Refusal romHashes(std::vector<std::string>& hashes) = 0;
  // Has the FM2 carry `md5`, FCEUX's checksum of the ROM the movie is to be played with (16
  // bytes), in place of the checksum the movie's own MD5 gives.
  virtual void useRomChecksum(std::string md5) = 0;
};

class MovieFormat {
 public:
  virtual ~MovieFormat() = default;
  // True when `file` is a movie of this format, by its first bytes or its name.
  virtual bool recognises(const MovieFile& file) const = 0;
  // Reads what must be known before the output is opened, reporting warnings to `warn` (kept
  // for the conversion too). Returns why the movie can't be converted, or nothing, with
  // `prepared` set. May throw std::bad_alloc.
  virtual Refusal prepare(MovieFile& file, const WarningHandler& warn,
                          std::unique_ptr<PreparedMovie>& prepared) const = 0;
};

}  // namespace reelwright::formats
