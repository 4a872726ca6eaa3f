/*
 * Settles a movie's format by the bids of the formats and a name's by their extensions, both from
 * one fixed table. MovieLook gathers what the bids are made on, opening the zip archive first
 * where there is one. It keeps no chosen format: the bids are asked for again whenever its format
 * or bid is wanted.
 */
#include "formats/registry.h"

#include <algorithm>

#include "formats/bk2/bk2_format.h"
#include "formats/bkm/bkm_format.h"
#include "text/text_helpers.h"

namespace reelwright::formats {
namespace {

// BK2 before BKM: BKM's fallback never ties a BK2's bid.
const MovieFormat* const kFormats[] = {&bk2::bk2Format(), &bkm::bkmFormat()};

bool namedAs(const MovieFormat& format, std::string_view name) {
  const auto extensions = format.extensions();
  return std::any_of(extensions.begin(), extensions.end(), [&](std::string_view extension) {
    return text::hasSuffixNoCase(name, extension);
  });
}

}  // namespace

std::span<const MovieFormat* const> movieFormats() { return kFormats; }

const MovieFormat& bestFormat(const MovieFile& file, std::span<const MovieFormat* const> formats) {
  // The first format stands as the best before the loop, so `formats` must not be empty.
  const MovieFormat* best = formats.front();
  Bid bestBid = best->bid(file);
  for (const MovieFormat* format : formats.subspan(1)) {
    const Bid bid = format->bid(file);
    // Strictly greater, so on equal bids the format listed earlier stays.
    if (bid > bestBid) {
      best = format;
      bestBid = bid;
    }
  }
  return *best;
}

bool namedAsMovie(std::string_view name) {
  return std::any_of(kFormats, std::end(kFormats),
                     [&](const MovieFormat* format) { return namedAs(*format, name); });
}

bool namedAsArchiveMovie(std::string_view name) {
  return std::any_of(kFormats, std::end(kFormats), [&](const MovieFormat* format) {
    return format->zipArchives() && namedAs(*format, name);
  });
}

MovieLook::MovieLook(io::InputFile& file, std::string_view start, std::string_view path,
                     bool regularFile, std::optional<std::uint64_t> size,
                     zip::InflateChoice inflate)
    : file_{.file = file, .start = start, .path = path, .regularFile = regularFile, .size = size} {
  // A zip archive's directory is at its end: it is read only from a file that can be read there.
  if (regularFile && zip::beginsAsZip(start)) {
    // access_ is declared before archive_, so it is destroyed after the archive built on it.
    access_ = std::make_unique<io::WholeWhenSmall>(file);
    archive_ = std::make_unique<zip::ZipArchive>(*access_, inflate);
    // A borrowed pointer: archive_ keeps the ownership, so file_ must not be used once this
    // MovieLook is gone.
    file_.archive = archive_.get();
  }
}

}  // namespace reelwright::formats
