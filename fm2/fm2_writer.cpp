#include "fm2/fm2_writer.h"

#include <algorithm>

#include "text/checksum.h"

namespace reelwright::fm2 {

std::vector<LineByte> frameLineLayout(const std::vector<bool>& gamepads) {
  std::vector<LineByte> bytes = {{.text = '|'}, {.kind = LineByte::Kind::command}, {.text = '|'}};
  for (std::size_t field = 0; field < gamepads.size(); ++field) {
    for (std::size_t button = 0; gamepads[field] && button < 8; ++button) {
      bytes.push_back({.kind = LineByte::Kind::button,
                       .text = detail::kLetters[button],
                       .field = field,
                       .button = button});
    }
    bytes.push_back({.text = '|'});  // after a gamepad's buttons, or an empty field alone
  }
  bytes.push_back({.text = '|'});
  for (const char end : kLineEnd) bytes.push_back({.text = end});
  return bytes;
}

void Fm2Writer::spill() {
  // Every write but the last is of a whole block, so each begins where the one before ended in
  // the file's pages as well: the system then copies into whole pages of its cache.
  const std::size_t full = blocks_.blockBytes();
  while (used_ >= full) {
    const char* const past = data_ + full;
    data_ = blocks_.hand(full);
    used_ -= full;
    // The same block again when the writer has only one; a piece longer than a block (as only
    // the tests' blocks are) is handed over a block at a time.
    std::memmove(data_, past, used_);
  }
}

void Fm2Writer::finish() {
  assert(data_ != nullptr && "finished twice");
  blocks_.hand(used_);
  data_ = nullptr;
  used_ = 0;
}

void Fm2Writer::write(std::string_view text) {
  assert(data_ != nullptr && "written after finish");
  while (!text.empty()) {
    if (used_ == blocks_.blockBytes()) spill();
    const std::size_t fits = std::min(text.size(), blocks_.blockBytes() - used_);
    std::memcpy(data_ + used_, text.data(), fits);
    used_ += fits;
    text.remove_prefix(fits);
  }
}

void Fm2Writer::writeLine(std::string_view text) {
  write(text);
  write(kLineEnd);
}

void Fm2Writer::writeKeyLine(Key key, std::string_view value) {
  write(keyName(key));
  write(" ");
  writeLine(value);
}

void Fm2Writer::writeChecksumLine(std::string_view md5) {
  write("romChecksum base64:");
  writeLine(text::base64Encode(reinterpret_cast<const unsigned char*>(md5.data()), md5.size()));
}

}  // namespace reelwright::fm2
