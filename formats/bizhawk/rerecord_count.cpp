/*
 * Parses a count digit by digit and prints it back without leading zeros.
 */
#include "formats/bizhawk/rerecord_count.h"

#include <cstdint>

namespace reelwright::bizhawk {

std::string rerecordCountOf(std::string_view value) {
  constexpr std::int64_t kMost = 2147483647;
  if (value.starts_with('+')) value.remove_prefix(1);
  if (value.empty()) return "0";
  std::int64_t count = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return "0";
    // Stops growing once past kMost, so it can't overflow, while later characters are still
    // checked.
    count = count > kMost ? count : count * 10 + (c - '0');
  }
  return std::to_string(count > kMost ? kMost : count);
}

}  // namespace reelwright::bizhawk
