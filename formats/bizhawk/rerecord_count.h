// A BizHawk movie's rerecord count, as an FM2 carries it.
#pragma once

#include <string>
#include <string_view>

namespace reelwright::bizhawk {

// The FM2 rerecordCount for the movie's `value`: ASCII digits, with an optional "+", as their
// number clamped to 0 to 2147483647, which FCEUX reads as an int; anything else (a sign, a
// letter, nothing) 0.
std::string rerecordCountOf(std::string_view value);

}  // namespace reelwright::bizhawk
