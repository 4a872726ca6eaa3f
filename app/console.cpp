/*
 * Writes the run's fixed texts, tells from the argument array which kind of call was made, and
 * gets the input and output paths from arguments or prompts. Text goes through Console, which
 * sends it to a C stream or, while holding, appends it to a string owned elsewhere. Argument
 * counts include the program name, so the first real argument is at index 1. With no arguments,
 * both paths are words read from the same keyboard stream, so the input path must be obtained
 * before the output path.
 */
#include "app/console.h"

#include <string_view>

#include "app/platform.h"
#include "formats/registry.h"
#include "front/messages.h"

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
  // With a count of 1 or 3 the view is empty and matches none of the options compared against it.
  return argumentCount == 2 ? std::string_view(arguments[1]) : std::string_view();
}

// Taking the path by value and handing it back lets callers echo and return it in one expression.
// The label goes first because on Windows the path may bypass the C stream, which writeConsoleText
// flushes beforehand.
std::string echoedPath(Console& console, std::string_view prompt, std::string path) {
  io::writeText(console, prompt);
  writeConsoleText(console, path);
  io::writeText(console, "\n");
  return path;
}

std::string promptedPath(Console& console, std::string_view prompt) {
  io::writeText(console, prompt);
  // The prompt need not end in a newline, so without this flush it could sit in C's buffer while
  // the read below waits.
  console.flush();
  return readConsoleWord(console);
}

// A fixed set, independent of the locale: bytes of 0x80 and above never count, so UTF-8 names stay
// whole.
bool isWhitespace(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

bool Console::write(const char* bytes, std::size_t size) {
  // While holding, the stream is not touched, so a stream that can't be written makes no
  // difference here.
  if (held_ != nullptr) {
    held_->append(bytes, size);
    return true;
  }
  return std::fwrite(bytes, 1, size, text_) == size;
}

void Console::flush() {
  if (held_ == nullptr) std::fflush(text_);
}

void Console::writeTo(std::FILE* text) {
  // Text already buffered must reach the old stream before the switch. While holding, this flush
  // does nothing and the new stream takes effect after release().
  flush();
  text_ = text;
}

std::string readWord(std::FILE* keyboard) {
  std::string word;
  // Kept as an int so that a byte of 0xFF in a path is not mistaken for EOF.
  int c = std::getc(keyboard);
  while (c != EOF && isWhitespace(c)) c = std::getc(keyboard);
  while (c != EOF && !isWhitespace(c)) {
    word.push_back(static_cast<char>(c));
    c = std::getc(keyboard);
  }
  // From "a.bk2 b.fm2", the first call returns "a.bk2" and puts the space back; the next skips it
  // and returns "b.fm2".
  if (c != EOF) std::ungetc(c, keyboard);
  return word;
}

void printBanner(Console& console) {
  for (const std::string_view line :
       {kRule, "Reelwright", "Converts a movie playback file for BizHawk to one for FCEUX.",
        "Written by the Reelwright developers.", kRule, ""}) {
    io::writeText(console, line);
    io::writeText(console, "\n");
  }
}

bool asksForUsage(int argumentCount, const char* const* arguments) {
  const std::string_view only = onlyArgument(argumentCount, arguments);
  return only == "--help" || only == "-h" || (kSlashAsksForHelp && only == "/?");
}

bool takesEveryArgumentAsMovie(const io::FileSystem& files, int argumentCount,
                               const char* const* arguments) {
  // Also guards the read of arguments[2] below, which needs a count of at least 3.
  if (argumentCount < 3) return false;
  // The name is tested first, so the file system is asked only about a movie name. For "a.bk2
  // b.bk2", an existing b.bk2 makes both movies; otherwise b.bk2 is the output path.
  return formats::namedAsMovie(arguments[2]) &&
         files.kindOf(arguments[2]) == io::FileSystem::Kind::regular;
}

bool asksForVersion(int argumentCount, const char* const* arguments) {
  return onlyArgument(argumentCount, arguments) == "--version";
}

void printVersion(Console& console) {
  io::writeText(console, "Reelwright " REELWRIGHT_VERSION "\n");
}

void printUsage(Console& console) {
  printVersion(console);
  io::writeText(console, kUsage);
}

std::string obtainInputPath(Console& console, int argumentCount, const char* const* arguments) {
  if (argumentCount >= 2) return echoedPath(console, front::kInputFileLabel, arguments[1]);
  return promptedPath(console, front::kInputFileLabel);
}

std::string outputPathInArguments(int argumentCount, const char* const* arguments) {
  if (argumentCount < 2) return {};
  // The input's extension stays: "a.bk2" gives "a.bk2.fm2".
  if (argumentCount == 2) return front::outputPathFor(arguments[1]);
  return arguments[2];
}

void echoRomPath(Console& console, const std::string& path) {
  echoedPath(console, front::kRomFileLabel, path);
}

std::string obtainOutputPath(Console& console, int argumentCount, const char* const* arguments) {
  if (argumentCount < 2) return promptedPath(console, front::kOutputFileLabel);
  return echoedPath(console, front::kOutputFileLabel,
                    outputPathInArguments(argumentCount, arguments));
}

}  // namespace reelwright::app
