// How converting a movie ended, and the warnings on the way, as values. Each module that can end
// a conversion or warn has an enumeration of its own with the messages beside it, in a table the
// build checks is complete; an outcome or a warning is the message of one of them, which the
// front ends print.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace reelwright::formats {

// The console text of an outcome or a warning.
struct Message {
  std::string_view text;  // without its line end; "{}" stands for the outcome's detail
  bool partWay = false;   // the outcome can end a conversion part way: once the output was
                          // opened, its message says the output is incomplete
  bool endsLine = true;   // a line end follows the text
};

// A row of an enumeration's table of messages.
template <class Code>
struct MessageRow {
  Code code;
  Message message;
};

// True when `rows` has one row for each value of `Code` before Code::count, in their order.
template <class Code, std::size_t kRows>
constexpr bool isComplete(const MessageRow<Code> (&rows)[kRows]) {
  if (kRows != static_cast<std::size_t>(Code::count)) return false;
  for (std::size_t i = 0; i < kRows; ++i) {
    if (static_cast<std::size_t>(rows[i].code) != i) return false;
  }
  return true;
}

// An outcome: the message of a value of an enumeration whose table `outcomeRows(code)` gives
// (found beside the enumeration). An enumeration that lacks a row does not build.
class Outcome {
 public:
  template <class Code>
  constexpr Outcome(Code code)  // NOLINT: every outcome enumeration is an Outcome
      : message_(&outcomeRows(code)[static_cast<std::size_t>(code)].message) {
    static_assert(isComplete(outcomeRows(Code{})),
                  "every outcome of the enumeration has its message, in its order");
  }
  const Message& message() const { return *message_; }
  bool operator==(const Outcome&) const = default;

 private:
  const Message* message_;
};

// A warning, as an outcome is: the message of a value whose table `warningRows(code)` gives.
class Warning {
 public:
  template <class Code>
  constexpr Warning(Code code)  // NOLINT: every warning enumeration is a Warning
      : message_(&warningRows(code)[static_cast<std::size_t>(code)].message) {
    static_assert(isComplete(warningRows(Code{})),
                  "every warning of the enumeration has its message, in its order");
  }
  const Message& message() const { return *message_; }
  bool operator==(const Warning&) const = default;

 private:
  const Message* message_;
};

// The ends every conversion can come to, whatever its format.
enum class End {
  written,          // the whole movie was converted and written
  readFailed,       // reading failed part way: the output is incomplete
  writeFailed,      // writing failed: the output is incomplete
  lineTooLong,      // a line needed more memory than could be had: the output is incomplete
  notEnoughMemory,  // the memory to convert at all could not be had: the output is incomplete
  count,
};

inline constexpr MessageRow<End> kEndMessages[] = {
    {End::written, {"Output file written successfully."}},
    {End::readFailed, {"Error: Can't read the input file.", true}},
    {End::writeFailed, {"Error: Can't write the output file.", true}},
    {End::lineTooLong, {"Error: The movie has a line too long to convert.", true}},
    {End::notEnoughMemory, {"Error: Not enough memory to convert the movie.", true}},
};
constexpr const auto& outcomeRows(End) { return kEndMessages; }

// An outcome and the name its message gives (a platform or a control), where it has one.
struct Result {
  Outcome outcome = End::written;
  std::string detail = {};
};

// Why a movie can't be converted, found before anything is written; nothing when it can be.
using Refusal = std::optional<Result>;

// Called for each warning at the moment it is found; the conversion goes on.
using WarningHandler = std::function<void(Warning)>;

}  // namespace reelwright::formats
