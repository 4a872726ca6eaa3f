// The movie formats the tool converts, listed once: which one a movie is, and the names movies
// go by, for every rule that tells a movie by its name.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "formats/movie_format.h"
#include "io/random_access.h"
#include "zip/zip_archive.h"

namespace reelwright::formats {

// Every format, in the order a tie between bids is settled in.
std::span<const MovieFormat* const> movieFormats();

// The format of `formats` whose bid on `file` is the highest, the first on a tie; BKM's bid as
// the fallback is always above none, so every movie has a format.
const MovieFormat& bestFormat(const MovieFile& file,
                              std::span<const MovieFormat* const> formats = movieFormats());

// Whether a file so named is some format's movie (by its extension, in any letter case).
bool namedAsMovie(std::string_view name);
// Whether a file so named is the movie of a format whose movies are zip archives: such a zip
// holds a movie, not a ROM, and need not be opened to tell.
bool namedAsArchiveMovie(std::string_view name);

// A movie the formats are asked about: the file, its first bytes and, where it begins as a zip
// archive and is a regular file, the archive with its directory read, kept for the format that
// converts it. May throw std::bad_alloc.
class MovieLook {
 public:
  // The archive's entries are inflated with the engines `inflate` chooses.
  MovieLook(io::InputFile& file, std::string_view start, std::string_view path, bool regularFile,
            std::optional<std::uint64_t> size,
            zip::InflateChoice inflate = zip::InflateChoice::bySize);
  MovieLook(const MovieLook&) = delete;
  MovieLook& operator=(const MovieLook&) = delete;

  MovieFile& file() { return file_; }
  const MovieFormat& format() const { return bestFormat(file_); }
  // The best format's bid.
  Bid bid() const { return format().bid(file_); }

 private:
  std::unique_ptr<io::WholeWhenSmall> access_;
  std::unique_ptr<zip::ZipArchive> archive_;
  MovieFile file_;
};

}  // namespace reelwright::formats
