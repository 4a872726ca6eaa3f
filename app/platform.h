// What differs between Windows and other systems: paths, console text and the final wait.
// Paths are held as UTF-8 on Windows and as the system's bytes elsewhere.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace reelwright::app {

// The program's arguments, the program name first: on Windows taken from the wide command
// line and converted to UTF-8, elsewhere `argv` as it is.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// The file system path named by `path`.
std::filesystem::path pathFromText(const std::string& path);

// Writes a path to standard output so it reads correctly on the console.
void writeConsolePath(const std::string& path);

// Reads the next whitespace-delimited word from standard input; empty when the input ends
// before one. Whitespace is space, tab, LF, vertical tab, form feed and CR.
std::string readConsoleWord();

// Flushes standard output, then waits for one key press. On Windows this is the shell's
// "pause". Elsewhere, at a terminal, it prompts and reads one key without echo and without
// needing Enter, ignoring keys typed before the prompt; when standard input is not a
// terminal it returns at once.
void waitForKeyPress();

}  // namespace reelwright::app
