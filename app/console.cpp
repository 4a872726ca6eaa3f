#include "app/console.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "app/platform.h"
#include "formats/registry.h"
#include "front/messages.h"
#include "text/text_helpers.h"

namespace reelwright::app {
namespace {

constexpr const char* kRule = "------------------------------------------------------------";

constexpr const char* kUsage =
    "Converts a BizHawk movie of an NES game (.bk2, .tasproj or .bkm) into an FCEUX movie\n"
    "(.fm2). The format is told by the movie's first bytes: a zip archive is a BK2, but a\n"
    "movie named .bk2 or .tasproj that is not one is refused.\n"
    "\n"
    "Usage:\n"
    "  reelwright INPUT.bk2 OUTPUT.fm2   writes OUTPUT.fm2 (from a .bkm or .tasproj too)\n"
    "  reelwright INPUT.bk2              writes INPUT.bk2.fm2 beside the movie\n"
    "  reelwright                        asks for the input and the output path\n"
    "  reelwright MOVIE MOVIE...         converts each movie as with one path, when the\n"
    "                                    second is an existing .bk2, .tasproj or .bkm file\n"
    "  reelwright --help | -h | --version\n"
    "\n"
    "Giving the ROM (the FM2 then carries FCEUX's checksum of it):\n"
    "  reelwright --rom GAME.nes MOVIE [OUTPUT.fm2]   or  --rom=GAME.nes, first only\n"
    "  reelwright --rom GAME.nes MOVIE MOVIE...\n"
    "  reelwright MOVIE... GAME.nes...   of two or more arguments, each NES ROM image (or a\n"
    "                                    .zip or gzip of one) is a ROM; each movie takes the\n"
    "                                    one its header names, or the only one given\n"
    "\n"
    "A movie dropped on the program is converted as with one path. An existing output file\n"
    "is replaced only when it is empty or an FM2 movie. When the output is standard output\n"
    "itself, the console text goes to standard error. At the end the program waits for a\n"
    "key press, except when its input is redirected, as it is in scripts.\n"
    "\n"
    "Exit status: 0 when the output file was written successfully (warnings about the ROM\n"
    "or its checksum included), 1 for every other outcome.\n"
    "Every message and what to do about it: the table \"Console messages\" in the README.\n";

// The only argument, when there is exactly one.
std::string_view onlyArgument(int argumentCount, const char* const* arguments) {
  return argumentCount == 2 ? std::string_view(arguments[1]) : std::string_view();
}

std::string echoedPath(std::string_view prompt, std::string path) {
  io::writeText(console(), prompt);
  writeConsolePath(path);
  io::writeText(console(), "\n");
  return path;
}

std::string promptedPath(std::string_view prompt) {
  io::writeText(console(), prompt);
  flushConsole();
  return readConsoleWord();
}

bool isWhitespace(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Writes to the console's file, or to the text held.
class ConsoleText final : public io::Sink {
 public:
  bool write(const char* bytes, std::size_t size) override {
    if (held_ != nullptr) {
      held_->append(bytes, size);
      return true;
    }
    return std::fwrite(bytes, 1, size, consoleFiles().text) == size;
  }
  std::string* held_ = nullptr;
};

ConsoleText consoleText;

}  // namespace

ConsoleFiles& consoleFiles() {
  static ConsoleFiles files;
  return files;
}

io::Sink& console() { return consoleText; }

void flushConsole() {
  if (consoleText.held_ == nullptr) std::fflush(consoleFiles().text);
}

void holdConsole(std::string& held) { consoleText.held_ = &held; }

void releaseConsole() { consoleText.held_ = nullptr; }

std::string readWord(std::FILE* keyboard) {
  std::string word;
  int c = std::getc(keyboard);
  while (c != EOF && isWhitespace(c)) c = std::getc(keyboard);
  while (c != EOF && !isWhitespace(c)) {
    word.push_back(static_cast<char>(c));
    c = std::getc(keyboard);
  }
  if (c != EOF) std::ungetc(c, keyboard);
  return word;
}

void printBanner() {
  for (const std::string_view line :
       {kRule, "Reelwright", "Converts a movie playback file for BizHawk to one for FCEUX.",
        "Written by the Reelwright developers.", kRule, ""}) {
    io::writeText(console(), line);
    io::writeText(console(), "\n");
  }
}

bool asksForUsage(int argumentCount, const char* const* arguments) {
  const std::string_view only = onlyArgument(argumentCount, arguments);
  return only == "--help" || only == "-h" || (kSlashAsksForHelp && only == "/?");
}

bool takesEveryArgumentAsMovie(int argumentCount, const char* const* arguments) {
  if (argumentCount < 3) return false;
  std::error_code error;
  return formats::namedAsMovie(arguments[2]) &&
         std::filesystem::is_regular_file(pathFromText(arguments[2]), error);
}

bool asksForVersion(int argumentCount, const char* const* arguments) {
  return onlyArgument(argumentCount, arguments) == "--version";
}

void printVersion() { io::writeText(console(), "Reelwright " REELWRIGHT_VERSION "\n"); }

void printUsage() {
  printVersion();
  io::writeText(console(), kUsage);
}

std::string obtainInputPath(int argumentCount, const char* const* arguments) {
  if (argumentCount >= 2) return echoedPath(front::kInputFileLabel, arguments[1]);
  return promptedPath(front::kInputFileLabel);
}

std::string outputPathInArguments(int argumentCount, const char* const* arguments) {
  if (argumentCount < 2) return {};
  if (argumentCount == 2) return front::outputPathFor(arguments[1]);
  return arguments[2];
}

void echoRomPath(const std::string& path) { echoedPath(front::kRomFileLabel, path); }

std::string obtainOutputPath(int argumentCount, const char* const* arguments) {
  if (argumentCount < 2) return promptedPath(front::kOutputFileLabel);
  return echoedPath(front::kOutputFileLabel, outputPathInArguments(argumentCount, arguments));
}

}  // namespace reelwright::app
