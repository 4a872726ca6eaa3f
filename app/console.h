// The console dialogue: the banner, the usage and version texts, and how the input and output
// paths are obtained.
#pragma once

#include <cstdio>
#include <string>

#include "io/byte_stream.h"
#include "io/file_system.h"

namespace reelwright::app {

// The console of a run: its text written to a file of C's (standard output, or standard error
// once moved there; C's streams need no locale built at start), or held while holding is asked;
// its keyboard read for the paths typed at the prompts. Tests give files of their own.
class Console final : public io::Sink {
 public:
  Console(std::FILE* text, std::FILE* keyboard) : text_(text), keyboard_(keyboard) {}
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  bool write(const char* bytes, std::size_t size) override;
  // Shows what C's buffer holds.
  void flush();
  // From now on the text is appended to `held` instead, until release().
  void hold(std::string& held) { held_ = &held; }
  void release() { held_ = nullptr; }
  bool holding() const { return held_ != nullptr; }
  // The text is written to `text` from now on.
  void writeTo(std::FILE* text);
  std::FILE* keyboard() const { return keyboard_; }

 private:
  std::FILE* text_;
  std::FILE* keyboard_;
  std::string* held_ = nullptr;
};

// Reads the next word from `keyboard`, as the console reads a path typed at a prompt: the
// whitespace before it is passed over, the one after it left for the next read. Empty when the
// input ends before a word. Whitespace is space, tab, LF, vertical tab, form feed and CR.
std::string readWord(std::FILE* keyboard);

// Writes the six banner lines to `console`.
void printBanner(Console& console);

// True when the arguments ask for the usage text: "--help" or "-h" (or "/?" on Windows) as the
// only argument. With any other argument, or more than one, every argument is a path.
bool asksForUsage(int argumentCount, const char* const* arguments);

// True when "--version" is the only argument.
bool asksForVersion(int argumentCount, const char* const* arguments);

// Writes what the tool does, how to call it, where the output goes and the exit statuses.
void printUsage(Console& console);

// Writes "Reelwright " and the version the build was made as, such as "Reelwright 1.3.0".
void printVersion(Console& console);

// True when every argument is a movie, dropped on the program together: two or more, and the
// second names an existing regular file in `files` named as some format's movie (".bkm",
// ".bk2", ".tasproj" in any letter case), so it can't be meant as the output. Any other call
// keeps its meaning.
bool takesEveryArgumentAsMovie(const io::FileSystem& files, int argumentCount,
                               const char* const* arguments);

// With at least one argument after the program name, returns the first and echoes it after
// "Input file: "; otherwise prompts "Input file: " and returns the next whitespace-delimited
// word from standard input (empty when the input ends first).
std::string obtainInputPath(Console& console, int argumentCount, const char* const* arguments);

// The output path that the arguments give: the first with ".fm2" appended for one argument,
// the second for two or more; empty without arguments.
std::string outputPathInArguments(int argumentCount, const char* const* arguments);

// With no argument, prompts "Output file: " and reads a word as obtainInputPath does; otherwise
// returns outputPathInArguments and echoes it after "Output file: ".
std::string obtainOutputPath(Console& console, int argumentCount, const char* const* arguments);

// Echoes the path of a ROM file after "ROM file: ".
void echoRomPath(Console& console, const std::string& path);

}  // namespace reelwright::app
