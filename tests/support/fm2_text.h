// Test support: the FM2 text that code writes through an Fm2Writer, collected in a string.
#pragma once

#include <sstream>
#include <string>

#include "fm2/fm2_writer.h"
#include "io/block_shape.h"
#include "io/block_writer.h"
#include "io/byte_stream.h"

namespace reelwright::testing {

// What `write` writes through an Fm2Writer over blocks of `shape` (the tool's by default),
// written without a thread.
template <class Write>
std::string fm2Text(Write&& write, const io::BlockShape& shape = {}) {
  std::ostringstream output;
  io::StreamSink sink(output);
  io::BlockWriter blocks(sink, shape, false);
  fm2::Fm2Writer writer(blocks);
  write(writer);
  writer.finish();
  blocks.finish();
  return output.str();
}

}  // namespace reelwright::testing
