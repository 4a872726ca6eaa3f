/*
 * Decodes a hex checksum through the shared text helper and turns its error code into at most one
 * warning.
 */
#include "formats/bizhawk/checksum.h"

#include <utility>

#include "text/checksum.h"

namespace reelwright::bizhawk {

std::string decodeChecksum(std::string_view hex, const formats::WarningHandler& warn) {
  text::HexBytes decoded = text::hexToBytes(hex);
  if (decoded.error == text::HexError::oddLength) warn(formats::Warning::checksumOddLength);
  if (decoded.error == text::HexError::notHexDigit) warn(formats::Warning::checksumNotHexDigit);
  // A member of a local is not moved implicitly.
  return std::move(decoded.bytes);
}

}  // namespace reelwright::bizhawk
