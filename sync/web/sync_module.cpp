// The web page's check in FCEUX's core: the worker's one call, the same check the console's
// reelwright-sync makes, on the ROM and the movie the page handed over, its report written to
// the worker as the console prints it, its pictures handed over as they are written. The movie
// is converted into memory first: a page's module has no threads.
//
// SPDX-License-Identifier: GPL-2.0-or-later
#include <emscripten.h>

#include <string>

#include "io/byte_stream.h"
#include "sync/check.h"
#include "sync/web/browser_files.h"

namespace {

// clang-format off
EM_JS(void, pageText, (const char* bytes, int size), {
  Module.syncText(UTF8ToString(bytes, size));
});
// clang-format on

class PageText final : public reelwright::io::Sink {
 public:
  bool write(const char* bytes, std::size_t size) override {
    pageText(bytes, static_cast<int>(size));
    return true;
  }
};

// Where the pictures go, as `--pictures pictures` names them on the console.
constexpr const char* kPictures = "pictures";

}  // namespace

extern "C" {

// Checks the movie the worker holds as file 1, named `movieName`, with the ROM it holds as file
// 0, named `romName`, as `reelwright-sync --pictures pictures [--json] [--try] --rom ROM MOVIE`
// does in a folder holding both; returns its exit status.
EMSCRIPTEN_KEEPALIVE int reelwrightSyncCheck(const char* romName, const char* movieName, int json,
                                             int tryOthers) {
  using namespace reelwright;
  PageText console;
  sync::web::BrowserFiles files({{romName, 0}, {movieName, 1}}, kPictures);
  sync::CheckContext context{.console = console, .files = files, .threads = false};
  sync::CheckOptions options;
  options.romPath = romName;
  options.moviePath = movieName;
  options.json = json != 0;
  options.tryOthers = tryOthers != 0;
  options.pictures = kPictures;
  return sync::runCheck(context, options);
}

}  // extern "C"
