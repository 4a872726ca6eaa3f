// What differs between Windows and other systems: paths, console text and the final wait.
// Paths are held as UTF-8 on Windows and as the system's bytes elsewhere.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/console.h"

namespace reelwright::app {

// True where "/?" asks a program for help, as it does of the system's own commands.
#ifdef _WIN32
inline constexpr bool kSlashAsksForHelp = true;
#else
inline constexpr bool kSlashAsksForHelp = false;
#endif

// What the heap does with memory freed: keeps a converter's blocks for the next movie (glibc),
// or hands it back as the system does by default, for a program whose memory grows with its
// input (reelwright-sync's with FCEUX's record of a movie).
enum class FreedMemory { keptForTheNextMovie, handedBack };

// Called first: makes the process safe to run from scripts. Elsewhere than on Windows, a closed
// standard descriptor is opened on /dev/null, and a write to a pipe whose reader has gone or
// past a file-size limit fails instead of killing the process.
void prepareProcess(FreedMemory freed = FreedMemory::keptForTheNextMovie);

// The program's arguments, the program name first: on Windows taken from the wide command
// line and converted to UTF-8, elsewhere `argv` as it is.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// True when `path` names the regular file or the pipe that standard output writes to (by
// device and inode, or by volume and file index on Windows): writing the FM2 there and the
// console text to standard output would mix the two.
bool namesStandardOutput(const std::string& path);

// True when standard output is a terminal (a console window on Windows), not a file, a pipe
// or a device.
bool standardOutputIsTerminal();
// The same of standard error.
bool standardErrorIsTerminal();

// From now on, the console text of this run (messages, prompts, the final wait) goes to
// standard error instead of standard output.
void consoleToStandardError(Console& console);

// Writes UTF-8 text (a path, or the text of a movie converted among others) to `console` so it
// reads correctly there: on Windows through the console's own wide characters when standard
// output is one and the console is not holding its text, as UTF-8 bytes everywhere else.
void writeConsoleText(Console& console, const std::string& text);

// Reads the next whitespace-delimited word from the console's keyboard; empty when the input
// ends before one. Whitespace is space, tab, LF, vertical tab, form feed and CR.
std::string readConsoleWord(Console& console);

// The final wait's prompt, on every system: the text of Windows' "pause".
inline constexpr std::string_view kKeyPrompt = "Press any key to continue . . . ";

// Flushes standard output, then waits for one key press. On Windows, at a console, it is the
// shell's "pause" (its prompt, then one key read from the console, without a shell started for
// it); with standard input not a console, it shows no prompt and returns at once. Elsewhere, at
// a terminal, it prompts and reads one key without echo and without
// needing Enter, ignoring keys typed before the prompt and dropping the rest of a key that
// sends several bytes; when standard input is not a terminal, or the process is not in the
// terminal's foreground, it returns at once. SIGTERM, SIGHUP or SIGINT during the wait puts
// the terminal's settings back before the signal ends the process.
void waitForKeyPress(Console& console);

}  // namespace reelwright::app
