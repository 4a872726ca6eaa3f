// Systems where paths and console text are bytes passed through unchanged.

#include <fcntl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iterator>

#include "app/console.h"
#include "app/platform.h"

namespace reelwright::app {
namespace {

// The terminal's settings while the wait has changed them, for the signal handler to put back.
termios savedTerminal{};

constexpr int kSignalsThatEndTheWait[] = {SIGTERM, SIGHUP, SIGINT};

#if defined(__GLIBC__)
// Freed memory the heap keeps for the next movie's blocks, and from which an allocation is
// mapped apart and handed back when freed.
constexpr int kKeptForTheNextMovie = 16 << 20;
#endif

// Puts the terminal back as it was, then ends the process as the signal would have: the signal
// is blocked while its handler runs, so raised again with the default action it is delivered as
// soon as the handler returns.
void restoreTerminalAndEnd(int signalNumber) {
  tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
}

// A key such as Up or F5 sends several bytes, an accented letter two, a paste many. Once the
// first byte has ended the wait, the rest is read until the keyboard has been quiet for a
// moment (or a held key has sent for a few seconds), so that none of it reaches the shell.
void drainKeyPress() {
  constexpr int kQuietMilliseconds = 50;
  constexpr int kMostReads = 64;
  pollfd keyboard{STDIN_FILENO, POLLIN, 0};
  char rest[256];
  for (int i = 0; i < kMostReads && poll(&keyboard, 1, kQuietMilliseconds) > 0; ++i) {
    if (read(STDIN_FILENO, rest, sizeof rest) <= 0) break;
  }
}

}  // namespace

void prepareProcess(FreedMemory freed) {
  // With a standard descriptor closed, the next file opened would take its number, and console
  // text would be written into the movie or the FM2. /dev/null takes the place instead.
  for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) == -1 && errno == EBADF) {
      const int opened = open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
      if (opened != descriptor && opened != -1) close(opened);
    }
  }
  // A write to a pipe whose reader has gone, or past a file-size limit, would kill the process
  // without a word. Ignored, these signals leave the write to fail, and the failure is reported:
  // the write error for the output, nothing at all for a console that can't be written.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
#if defined(__GLIBC__)
  // Each movie's blocks are freed when it is done and the next movie's made alike. glibc would
  // hand the memory back to the system at once (blocks of 128 KiB and more are mapped apart,
  // and the heap is cut back past 128 KiB free), and every page of the next movie's blocks would
  // be faulted in and zeroed again, a large part of the time of short movies dropped together.
  // The blocks of a conversion (a few MiB) are kept in the heap for the next one instead.
  if (freed == FreedMemory::keptForTheNextMovie) {
    mallopt(M_MMAP_THRESHOLD, kKeptForTheNextMovie / 2);
    mallopt(M_TRIM_THRESHOLD, kKeptForTheNextMovie);
  }
#else
  (void)freed;
#endif
}

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

bool namesStandardOutput(const std::string& path) {
  struct stat output {};
  struct stat named {};
  if (fstat(STDOUT_FILENO, &output) != 0 || stat(path.c_str(), &named) != 0) return false;
  // A terminal or a device such as /dev/null takes both without harm.
  if (!S_ISREG(output.st_mode) && !S_ISFIFO(output.st_mode)) return false;
  return output.st_dev == named.st_dev && output.st_ino == named.st_ino;
}

bool standardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

bool standardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

void consoleToStandardError(Console& console) { console.writeTo(stderr); }

void writeConsoleText(Console& console, const std::string& text) { io::writeText(console, text); }

std::string readConsoleWord(Console& console) { return readWord(console.keyboard()); }

void waitForKeyPress(Console& console) {
  console.flush();
  // Scripts and CI run with a pipe, a file or nothing on standard input: never wait there.
  termios saved{};
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0) return;
  // Started in the background (`reelwright movie.bkm &`), changing the terminal's settings
  // would stop the process for good; such a run has nobody at its keyboard anyway.
  if (tcgetpgrp(STDIN_FILENO) != getpgrp()) return;

  io::writeText(console, kKeyPrompt);
  console.flush();
  termios oneKey = saved;
  // No echo, no Enter needed; Ctrl-C is taken as a key too, so the terminal is always
  // restored. A signal sent from elsewhere restores it before it ends the process.
  oneKey.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));
  oneKey.c_cc[VMIN] = 1;
  oneKey.c_cc[VTIME] = 0;
  savedTerminal = saved;
  struct sigaction ending {};
  ending.sa_handler = restoreTerminalAndEnd;
  sigemptyset(&ending.sa_mask);
  struct sigaction previous[std::size(kSignalsThatEndTheWait)]{};
  for (std::size_t i = 0; i < std::size(kSignalsThatEndTheWait); ++i) {
    sigaction(kSignalsThatEndTheWait[i], &ending, &previous[i]);
  }
  // TCSAFLUSH drops what was typed before the prompt, so a key pressed during the
  // translation does not end the wait unseen.
  if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &oneKey) == 0) {
    char key = 0;
    while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
    }
    drainKeyPress();
    // TCSAFLUSH again: whatever of the key press is still unread is dropped with the change.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    io::writeText(console, "\n");
    console.flush();
  }
  for (std::size_t i = 0; i < std::size(kSignalsThatEndTheWait); ++i) {
    sigaction(kSignalsThatEndTheWait[i], &previous[i], nullptr);
  }
}

}  // namespace reelwright::app
