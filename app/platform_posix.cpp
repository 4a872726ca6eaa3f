// Systems where paths and console text are bytes passed through unchanged.
#ifndef _WIN32

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "app/platform.h"

namespace reelwright::app {

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::filesystem::path pathFromText(const std::string& path) { return std::filesystem::path(path); }

void writeConsolePath(const std::string& path) { std::cout << path; }

std::string readConsoleWord() {
  std::string word;
  std::cin >> word;
  return word;
}

void waitForKeyPress() {
  std::cout.flush();
  // Scripts and CI run with a pipe, a file or nothing on standard input: never wait there.
  termios saved{};
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0) return;

  std::cout << "Press any key to continue . . . " << std::flush;
  termios oneKey = saved;
  // No echo, no Enter needed; Ctrl-C is taken as a key too, so the terminal is always
  // restored.
  oneKey.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));
  oneKey.c_cc[VMIN] = 1;
  oneKey.c_cc[VTIME] = 0;
  // TCSAFLUSH drops what was typed before the prompt, so a key pressed during the
  // translation does not end the wait unseen.
  if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &oneKey) != 0) return;
  char key = 0;
  while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  std::cout << '\n' << std::flush;
}

}  // namespace reelwright::app

#endif
