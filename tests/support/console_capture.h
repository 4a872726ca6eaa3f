// Test support: a console whose text and keyboard are files of the test's own.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/console.h"

namespace reelwright::testing {

// A console that writes into text() and reads the given keyboard text.
class ConsoleCapture {
 public:
  explicit ConsoleCapture(const std::string& keyboard = "")
      : screen_(open_memstream(&text_, &size_)), keyboard_(std::tmpfile()) {
    if (screen_ == nullptr || keyboard_ == nullptr) std::abort();
    std::fwrite(keyboard.data(), 1, keyboard.size(), keyboard_);
    std::rewind(keyboard_);
    console_.emplace(screen_, keyboard_);
  }
  ~ConsoleCapture() {
    console_.reset();
    std::fclose(screen_);
    std::fclose(keyboard_);
    std::free(text_);
  }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  app::Console& console() { return *console_; }
  std::string text() const {
    std::fflush(screen_);
    return std::string(text_, size_);
  }

 private:
  char* text_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* screen_;
  std::FILE* keyboard_;
  std::optional<app::Console> console_;
};

}  // namespace reelwright::testing
