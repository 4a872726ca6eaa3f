// libFuzzer target: any bytes as a BK2 movie (a zip archive), its directory read, its entries
// inflated and checked, and the movie translated in memory. Besides crashes and sanitizer
// reports it aborts when a refusal writes output or a converted movie's FM2 breaks a rule that
// holds for every input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "formats/bk2/bk2_movie.h"
#include "formats/bk2/translate_movie.h"
#include "io/byte_stream.h"
#include "io/input_file.h"
#include "zip/zip_archive.h"

namespace {

using reelwright::formats::End;
using reelwright::formats::Outcome;

void require(bool holds, const char* property) {
  if (!holds) {
    std::fprintf(stderr, "property failed: %s\n", property);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  reelwright::io::MemoryFile file(std::string_view(reinterpret_cast<const char*>(data), size));
  reelwright::zip::ZipArchive archive(file);
  reelwright::bk2::Movie movie;
  const auto ignore = [](reelwright::formats::Warning) {};
  if (const auto refused = reelwright::bk2::readMovie(archive, ignore, movie)) {
    require(refused->outcome != End::readFailed, "bytes in memory can always be read");
    return 0;
  }
  require(!movie.layout.plugged.empty(), "a converted movie has ports");
  std::ostringstream output;
  reelwright::io::StreamSink sink(output);
  const Outcome outcome = reelwright::bk2::translateMovie(
      archive, movie, sink, ignore, reelwright::io::BlockShape{.threaded = false});
  require(outcome != End::readFailed && outcome != End::writeFailed, "strings read and write");
  const std::string_view fm2 = output.view();
  require(fm2.starts_with("version 3\r\n"), "the FM2 begins with its first line");
  require(fm2.find("\nguid ") != std::string_view::npos, "the FM2 has a guid");
  require(outcome != End::written || fm2.ends_with("\r\n"), "a written FM2 ends its lines");
  return 0;
}
