// Converting one opened movie into one FM2, in the format its first bytes show, as every front
// end does: the console with files, the web page with the browser's.
#pragma once

#include <cstdint>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/conversion.h"
#include "front/outcome.h"
#include "front/rom_choice.h"
#include "io/block_shape.h"
#include "io/byte_stream.h"
#include "io/input_file.h"
#include "zip/inflate.h"

namespace reelwright::front {

// A movie opened, as a front end hands it over.
struct OpenedMovie {
  io::InputFile& file;
  std::string_view path;  // the path it was opened by (on the page, the file's name)
  bool regularFile;       // false for a pipe, a terminal or a device
  std::optional<std::uint64_t> size = std::nullopt;  // its bytes, when known
};

// Where a movie's FM2 goes. It is opened only once the movie is known to be convertible.
class Output {
 public:
  virtual ~Output() = default;
  // Opens (creates or empties) the output; nullptr when it can't be opened.
  virtual io::Sink* open() = 0;
  // Closes it after the conversion: false when its bytes could not all be stored (a file system
  // may first report a full disk there).
  virtual bool close() = 0;
};

// How a front end has its movies converted: the blocks and threads, and the inflate engines of
// a BK2's entries and a packed ROM, as its settings choose.
struct ConversionOptions {
  formats::ConversionShape shape;
  zip::InflateChoice inflate = zip::InflateChoice::bySize;
};

// What a front end shows of a conversion besides its outcome: the text of each warning as it is
// found, and the ROM the movie is played with ("ROM file:" and its path).
struct Report {
  io::Sink& console;
  std::function<void(const std::string& romPath)> echoRomPath;
};

// Converts `movie` into `output`, reporting warnings to `report` as they are found, in the
// format whose bid on it is the highest (formats/registry.h). What the header, settings or LogKey
// refuse is refused before the output is opened, as is a movie whose first bytes can't be read and
// an NES ROM image (plain, gzipped or zipped) given as the movie (FileOutcome::inputIsRom). With
// `roms`, the movie is played with the one chooseRom picks: its path is echoed and the FM2 carries
// its checksum; a warning of the choice follows, then the warnings found while the movie was
// prepared. The outcome is put in `converted`, whose outputOpened is set just before the output is
// opened, so that it holds even when std::bad_alloc is thrown.
void convertMovie(const OpenedMovie& movie, std::vector<Rom>& roms, const Report& report,
                  Output& output, const ConversionOptions& options, Converted& converted);

// What `convert` made of one movie, given where to put it; memory that can't be had for a
// path, a file's buffer or a thread is an outcome like every other.
template <class Convert>
Converted converting(Convert&& convert) {
  Converted converted;
  try {
    convert(converted);
  } catch (const std::bad_alloc&) {
    converted.file.reset();
    converted.movie = {formats::End::notEnoughMemory};
  }
  return converted;
}

}  // namespace reelwright::front
