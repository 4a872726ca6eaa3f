// Each movie format behind one interface: it says its names and how sure it is that a movie is
// its own (a bid on the movie's first bytes, its name and, for a zip archive, its entries), and
// converts the movies it wins. The formats are listed in formats/registry.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/conversion.h"
#include "formats/outcome.h"
#include "io/byte_stream.h"
#include "io/input_file.h"
#include "zip/zip_archive.h"

namespace reelwright::formats {

// The first bytes of a movie that the formats bid on: enough for any signature, a ROM image's
// header included.
inline constexpr std::size_t kPeekBytes = 64;

// An opened movie file, as the formats see it.
struct MovieFile {
  io::InputFile& file;                               // its first bytes, `start`, are read already
  std::string_view start;                            // at most kPeekBytes, fewer in a shorter file
  std::string_view path;                             // the path it was opened by, for its name
  bool regularFile;                                  // false for a pipe, a terminal or a device
  std::optional<std::uint64_t> size = std::nullopt;  // its bytes, for a regular file
  // The zip archive the file is, its directory read, where it begins as one and can be read at
  // random places (a regular file); null otherwise. Read once for every format's bid, and used
  // by the format that converts the movie.
  zip::ZipArchive* archive = nullptr;
};

// How sure a format is that a movie is its own; the highest bid wins.
enum class Bid {
  none,       // not this format's
  fallback,   // this format takes any movie no other one claims
  name,       // named as this format's, though its bytes do not say so
  signature,  // its first bytes are this format's signature (a zip archive's "PK")
  entries,    // a zip archive holding this format's entries
};

// A movie its format accepted, with all it needs to be converted; it reads from the file it was
// prepared from, which must stay open.
class PreparedMovie {
 public:
  virtual ~PreparedMovie() = default;
  // Converts the movie into `output` in the blocks and threads of `shape`, and returns its
  // outcome.
  virtual Outcome convert(io::Sink& output, const ConversionShape& shape) = 0;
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
  // The extensions its movies are named by, in lower case (".bk2"); a name is compared in any
  // letter case.
  virtual std::span<const std::string_view> extensions() const = 0;
  // True when its movies are zip archives: such a name is a movie's, never a zipped ROM's.
  virtual bool zipArchives() const = 0;
  // How sure it is that `file` is its movie, by its first bytes, its name and the archive's
  // entries where they were read.
  virtual Bid bid(const MovieFile& file) const = 0;
  // Reads what must be known before the output is opened, reporting warnings to `warn` (kept
  // for the conversion too). Returns why the movie can't be converted, or nothing, with
  // `prepared` set. May throw std::bad_alloc.
  virtual Refusal prepare(MovieFile& file, const WarningHandler& warn,
                          std::unique_ptr<PreparedMovie>& prepared) const = 0;
};

}  // namespace reelwright::formats
