// Windows: the command line, paths and console text in their wide-character form, so names
// beyond ASCII (accents, Japanese) work whatever the ANSI code page is. Paths are held as
// UTF-8 inside the program and widened only where they meet the system.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>

#include "app/console.h"
#include "app/platform.h"

namespace reelwright::app {
namespace {

std::wstring widened(const std::string& text) {
  if (text.empty()) return {};
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string narrowed(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                      nullptr, nullptr);
  return text;
}

// True when the handle is a console window rather than a pipe or a file.
bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode) != 0;
}

bool isWhitespace(wchar_t c) {
  return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
}

}  // namespace

// Windows raises no signal for a pipe whose reader has gone or a file-size limit, and a
// missing standard handle never lends its number to a file.
void prepareProcess(FreedMemory) {}

std::vector<std::string> commandLineArguments(int, char**) {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(narrowed(wide[i]));
  LocalFree(wide);
  return arguments;
}

namespace {

// The volume and the file's number on it, for a handle open on a file on a disk.
bool fileIdentity(HANDLE handle, FILE_ID_INFO& identity) {
  return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK &&
         GetFileInformationByHandleEx(handle, FileIdInfo, &identity, sizeof identity) != 0;
}

}  // namespace

bool namesStandardOutput(const std::string& path) {
  FILE_ID_INFO output{};
  if (!fileIdentity(GetStdHandle(STD_OUTPUT_HANDLE), output)) return false;
  // Opened for no access at all: only to learn which file the path names.
  const HANDLE named =
      CreateFileW(widened(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  FILE_ID_INFO identity{};
  const bool known = fileIdentity(named, identity);
  if (named != INVALID_HANDLE_VALUE) CloseHandle(named);
  // A volume number of 0 is one the system could not tell (Wine gives it for a standard
  // handle): the file's number decides alone then.
  const bool sameVolume = identity.VolumeSerialNumber == output.VolumeSerialNumber ||
                          identity.VolumeSerialNumber == 0 || output.VolumeSerialNumber == 0;
  return known && sameVolume &&
         std::memcmp(&identity.FileId, &output.FileId, sizeof identity.FileId) == 0;
}

bool standardOutputIsTerminal() { return isConsole(GetStdHandle(STD_OUTPUT_HANDLE)); }

bool standardErrorIsTerminal() { return isConsole(GetStdHandle(STD_ERROR_HANDLE)); }

void consoleToStandardError(Console& console) {
  console.writeTo(stderr);
  // The console path writer and the final wait's prompt write to the standard output handle: it
  // becomes standard error's too.
  SetStdHandle(STD_OUTPUT_HANDLE, GetStdHandle(STD_ERROR_HANDLE));
  _dup2(_fileno(stderr), _fileno(stdout));
}

void writeConsoleText(Console& console, const std::string& text) {
  const HANDLE screen = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!isConsole(screen) || console.holding()) {
    // A pipe or a file gets UTF-8, and so does text held for the console, which is written
    // through here when its turn comes.
    io::writeText(console, text);
    return;
  }
  console.flush();
  const std::wstring wide = widened(text);
  DWORD written = 0;
  WriteConsoleW(screen, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
}

std::string readConsoleWord(Console& typed) {
  const HANDLE console = GetStdHandle(STD_INPUT_HANDLE);
  if (!isConsole(console)) {
    return readWord(typed.keyboard());  // a pipe or a file is taken as UTF-8
  }
  // One character per call: the console keeps the rest of the typed line for the next prompt,
  // so two paths typed on one line answer both prompts, as they do from a pipe.
  std::wstring word;
  wchar_t c = 0;
  DWORD got = 0;
  while (ReadConsoleW(console, &c, 1, &got, nullptr) != 0 && got == 1) {
    if (isWhitespace(c)) {
      if (word.empty()) continue;
      // A line typed at the console ends in CR LF: take the LF too, so the Enter that ended
      // the path is not left over for the final wait to take as its key press.
      if (c == L'\r') ReadConsoleW(console, &c, 1, &got, nullptr);
      break;
    }
    word.push_back(c);
  }
  return narrowed(word);
}

void waitForKeyPress(Console& console) {
  console.flush();
  // With no console to press a key at (a pipe, a file, no input at all), nothing is waited for
  // and no prompt is shown: a script's run is not held up, and its output has no prompt in it.
  const HANDLE keyboard = GetStdHandle(STD_INPUT_HANDLE);
  if (!isConsole(keyboard)) return;
  // The shell's "pause", without starting a shell for it: its prompt, then one key press read
  // from the console, a key that only changes another (Shift, Ctrl, Alt, a lock) not counting.
  // Keys typed before the prompt (during the translation) do not end the wait unseen.
  FlushConsoleInputBuffer(keyboard);
  io::writeText(console, kKeyPrompt);
  console.flush();
  for (;;) {
    INPUT_RECORD record{};
    DWORD read = 0;
    if (ReadConsoleInputW(keyboard, &record, 1, &read) == 0 || read == 0) break;
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
    const WORD key = record.Event.KeyEvent.wVirtualKeyCode;
    const bool changesAnother = key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU ||
                                key == VK_CAPITAL || key == VK_NUMLOCK || key == VK_SCROLL ||
                                key == VK_LWIN || key == VK_RWIN;
    if (!changesAnother) break;
  }
  io::writeText(console, "\n");
  console.flush();
}

}  // namespace reelwright::app
