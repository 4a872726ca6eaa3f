// Test support: a BKM movie translated in memory, with its outcome and warnings as values.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "formats/bkm/translate_movie.h"
#include "formats/outcome.h"
#include "io/block_shape.h"
#include "io/byte_stream.h"

namespace reelwright::testing {

struct Translation {
  std::string output;
  formats::Outcome outcome = formats::End::written;
  std::vector<formats::Warning> warnings;
};

// `movie` translated with the blocks and threads of `form` (the tool's by default).
inline Translation translateBkm(const std::string& movie, const io::BlockShape& form = {}) {
  std::istringstream inputStream(movie);
  std::ostringstream outputStream;
  io::StreamSource input(inputStream);
  io::StreamSink output(outputStream);
  Translation result;
  result.outcome = bkm::translateMovie(
      input, output, [&](formats::Warning warning) { result.warnings.push_back(warning); }, form);
  result.output = outputStream.str();
  return result;
}

}  // namespace reelwright::testing
