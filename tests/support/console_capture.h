// Test support: runs code with standard input and output redirected to string streams.
#pragma once

#include <iostream>
#include <sstream>
#include <string>

namespace reelwright::testing {

// While alive, std::cout writes into text() and std::cin reads from the given keyboard text.
class ConsoleCapture {
 public:
  explicit ConsoleCapture(const std::string& keyboard = "")
      : keyboard_(keyboard),
        savedOut_(std::cout.rdbuf(screen_.rdbuf())),
        savedIn_(std::cin.rdbuf(keyboard_.rdbuf())) {}
  ~ConsoleCapture() {
    std::cout.rdbuf(savedOut_);
    std::cin.rdbuf(savedIn_);
    std::cin.clear();
  }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  std::string text() const { return screen_.str(); }

 private:
  std::ostringstream screen_;
  std::istringstream keyboard_;
  std::streambuf* savedOut_;
  std::streambuf* savedIn_;
};

}  // namespace reelwright::testing
