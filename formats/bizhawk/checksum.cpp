/*
 * Decodes hex through the text helper, turning its error code into at most one warning.
 */
#include "formats/bizhawk/checksum.h"

#include <utility>

#include "text/checksum.h"

namespace reelwright::bizhawk {

std::string decodeChecksum(std::string_view hex, const formats::WarningHandler& warn) {
  text::HexBytes decoded = text::hexToBytes(hex);
  if (decoded.error == text::HexError::oddLength) warn(ChecksumWarning::oddLength);
  if (decoded.error == text::HexError::notHexDigit) warn(ChecksumWarning::notHexDigit);
  // Returning a local's member would copy it without the move.
  return std::move(decoded.bytes);
}

}  // namespace reelwright::bizhawk
