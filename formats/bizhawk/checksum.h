// A BizHawk movie's ROM checksum: the hex digits of its MD5, as both of its formats write them.
#pragma once

#include <string>
#include <string_view>

#include "formats/outcome.h"

namespace reelwright::bizhawk {

// The bytes of an MD5 checksum written in hex, empty when it can't be decoded; why it can't is
// reported to `warn`.
std::string decodeChecksum(std::string_view hex, const formats::WarningHandler& warn);

}  // namespace reelwright::bizhawk
