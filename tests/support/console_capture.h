// Test support: runs code with the console's text and keyboard in files of the test's own.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/console.h"

namespace reelwright::testing {

// While alive, the console writes into text() and reads the given keyboard text.
class ConsoleCapture {
 public:
  explicit ConsoleCapture(const std::string& keyboard = "")
      : screen_(open_memstream(&text_, &size_)), keyboard_(std::tmpfile()) {
    if (screen_ == nullptr || keyboard_ == nullptr) std::abort();
    std::fwrite(keyboard.data(), 1, keyboard.size(), keyboard_);
    std::rewind(keyboard_);
    app::consoleFiles() = {.text = screen_, .keyboard = keyboard_};
  }
  ~ConsoleCapture() {
    app::consoleFiles() = saved_;
    std::fclose(screen_);
    std::fclose(keyboard_);
    std::free(text_);
  }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  std::string text() const {
    std::fflush(screen_);
    return std::string(text_, size_);
  }

 private:
  app::ConsoleFiles saved_ = app::consoleFiles();
  char* text_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* screen_;
  std::FILE* keyboard_;
};

}  // namespace reelwright::testing
