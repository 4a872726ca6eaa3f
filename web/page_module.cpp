// What the page's worker calls: the web page's front end. Each call takes a file the worker
// holds by number and its name, and writes the text the console would print for it (through
// the one message table) to the worker, which shows it; an FM2 goes to the worker in blocks,
// which it keeps in a Blob. The movie is converted inline (a page's module has no threads).
#include <emscripten.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "front/convert_movie.h"
#include "front/messages.h"
#include "front/outcome.h"
#include "front/rom_choice.h"
#include "io/byte_stream.h"
#include "rom/rom_file.h"
#include "web/browser_file.h"
#include "zip/inflate.h"

namespace reelwright::web {
namespace {

// clang-format off
EM_JS(void, pageText, (const char* bytes, int size), {
  Module.reelwrightText(UTF8ToString(bytes, size));
});

EM_JS(void, pageOutputName, (const char* bytes, int size), {
  Module.reelwrightOutputName(UTF8ToString(bytes, size));
});

EM_JS(void, pageOutput, (const char* bytes, int size), {
  Module.reelwrightOutput(HEAPU8.subarray(bytes, bytes + size));
});
// clang-format on

// The console's text, sent to the page as it is written. Allocates nothing, as the message of
// memory that ran out must still be told.
class PageText final : public io::Sink {
 public:
  bool write(const char* bytes, std::size_t size) override {
    pageText(bytes, static_cast<int>(size));
    return true;
  }
};

void echo(io::Sink& console, std::string_view label, std::string_view name) {
  io::writeText(console, label);
  io::writeText(console, name);
  io::writeText(console, "\n");
}

// The FM2, handed to the page block by block.
class PageOutput final : public front::Output, public io::Sink {
 public:
  io::Sink* open() override { return this; }
  bool close() override { return true; }
  bool write(const char* bytes, std::size_t size) override {
    pageOutput(bytes, static_cast<int>(size));
    return true;
  }
};

}  // namespace

// What the page's worker converts with from one call to the next: its console and the ROMs
// dropped so far. The worker opens one and hands it to every call.
struct Page {
  PageText console;
  std::vector<front::Rom> roms;
};

}  // namespace reelwright::web

using namespace reelwright;

extern "C" {

// The page's state for the calls that follow, kept until the worker ends.
EMSCRIPTEN_KEEPALIVE web::Page* reelwrightOpenPage() { return new web::Page; }

// 1 when the dropped file `file`, named `name`, is a ROM, by the console's rule for files
// dropped beside movies.
EMSCRIPTEN_KEEPALIVE int reelwrightIsRom(web::Page*, int file, const char* name) {
  try {
    web::BrowserFile opened(file);
    return front::isDroppedRom(opened, name) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

// Reads the ROM `file`, named `name`, for the movies that follow: 1 when it is one; otherwise
// writes "ROM file:", its name and why it is refused, as the console does.
EMSCRIPTEN_KEEPALIVE int reelwrightAddRom(web::Page* page, int file, const char* name) {
  const front::Converted converted = front::converting([&](front::Converted& outcome) {
    web::BrowserFile opened(file);
    // FCEUX's checksum alone: the digests a movie may name it by are read when one does.
    front::Rom rom{
        .path = name, .hashes = {}, .readDigests = [file](unsigned kinds, rom::RomHashes& hashes) {
          web::BrowserFile again(file);
          return rom::readMoreDigests(again, hashes, kinds);
        }};
    const rom::RomError read = rom::readRomFile(opened, rom.hashes, 0);
    if (read != rom::RomError::none) {
      web::echo(page->console, front::kRomFileLabel, name);
      outcome.file = front::romRefused(read);
      return;
    }
    front::addRom(page->roms, std::move(rom));
  });
  if (converted.written()) return 1;
  front::printMessage(page->console, converted);
  return 0;
}

// Forgets every ROM read so far.
EMSCRIPTEN_KEEPALIVE void reelwrightForgetRoms(web::Page* page) { page->roms.clear(); }

// Converts the movie `file`, named `name`, into an FM2 named by the one-path rule, writing what
// the console writes of a movie dropped on it, alone or (`several` 1) with others: the input and
// output names, the ROM's, the warnings and the outcome (with " No FM2 was made." where the
// console's says its output is incomplete: the page offers none). A file the browser can't open
// at all (`openable` 0: a folder) is the console's input that can't be opened. 1 when the FM2
// was written successfully.
EMSCRIPTEN_KEEPALIVE int reelwrightConvert(web::Page* page, int file, const char* name,
                                           int several, int openable) {
  const std::string_view movieName = name;
  const front::Converted converted = front::converting([&](front::Converted& outcome) {
    const std::string outputName = front::outputPathFor(movieName);
    web::pageOutputName(outputName.data(), static_cast<int>(outputName.size()));
    web::echo(page->console, front::kInputFileLabel, movieName);
    web::echo(page->console, front::kOutputFileLabel, outputName);
    if (openable == 0) {
      outcome.file = front::FileOutcome::cantOpenInput;
      return;
    }
    web::BrowserFile opened(file);
    web::PageOutput output;
    front::convertMovie(
        {.file = opened, .path = movieName, .regularFile = true, .size = opened.size()},
        page->roms,
        {.console = page->console,
         .echoRomPath =
             [page](const std::string& path) {
               web::echo(page->console, front::kRomFileLabel, path);
             }},
        output, {.shape = {{.threaded = false}, true}}, outcome);
  });
  front::printMessage(page->console, converted, front::LeftBehind::noFile);
  if (several != 0 && !front::endsItsLine(converted)) io::writeText(page->console, "\n");
  return converted.written() ? 1 : 0;
}

// The CRC-32 of `size` bytes at `bytes`, going on from `crc`: for the zip of every FM2, taken
// of the FM2s read back only when the page offers one, not of every FM2 as it is written.
EMSCRIPTEN_KEEPALIVE std::uint32_t reelwrightCrc(std::uint32_t crc, const char* bytes, int size) {
  return zip::crc32(crc, std::string_view(bytes, static_cast<std::size_t>(size)));
}

// Writes "Converted N of M movies.", as the console ends a run of several movies.
EMSCRIPTEN_KEEPALIVE void reelwrightSummary(web::Page* page, int written, int movies) {
  front::printSummary(page->console, written, movies);
}

}  // extern "C"
