// SPDX-License-Identifier: GPL-2.0-or-later
#include "sync/header_fields.h"

#include <algorithm>
#include <cstring>

namespace reelwright::sync {
namespace {

// Edits the header while it is being read, without holding the whole text. read() hands out ready_
// and, once that is drained, has nextLine() refill it with the next line kept, cut from ahead_,
// which is filled from text_ in pieces. At the first row or the text's end inHeader_ turns false,
// and later reads bypass both buffers.
constexpr std::size_t kPiece = std::size_t{64} << 10;

}  // namespace

bool HeaderFields::dropped(const std::string& line) const {
  return std::any_of(fields_.begin(), fields_.end(), [&](const auto& field) {
    // The character after the key must end the word, so the key RAMInit would not drop a
    // RAMInitSeed line.
    const std::string& key = field.first;
    // The key is the line's first word, as FCEUX reads it: up to a space or a tab.
    return line.size() > key.size() && line.compare(0, key.size(), key) == 0 &&
           (line[key.size()] == ' ' || line[key.size()] == '\t' || line[key.size()] == '\r' ||
            line[key.size()] == '\n');
  });
}

void HeaderFields::nextLine() {
  ready_.clear();
  handed_ = 0;
  for (;;) {
    const std::size_t end = ahead_.find('\n');
    if (end != std::string::npos || ended_) {
      std::string line = ahead_.substr(0, end == std::string::npos ? ahead_.size() : end + 1);
      ahead_.erase(0, line.size());
      if (line.empty() || line[0] == '|') {
        // The first row: the rest of the text passes as it is.
        inHeader_ = false;
        // The last piece may hold rows beyond this line; they must go out before read() turns to
        // text_ directly, or they would be lost.
        ready_ = line + ahead_;
        ahead_.clear();
        return;
      }
      if (firstLine_) {
        firstLine_ = false;
        // The added lines copy the first line's ending: "version 3\r\n" with the field
        // RAMInitOption 1 gives "version 3\r\nRAMInitOption 1\r\n".
        const bool crlf = line.size() >= 2 && line[line.size() - 2] == '\r';
        ready_ = line;
        if (line.back() != '\n') ready_ += crlf ? "\r\n" : "\n";
        for (const auto& [key, value] : fields_) {
          ready_ += key + " " + value + (crlf ? "\r\n" : "\n");
        }
        return;
      }
      if (!dropped(line)) ready_ = line;
      if (!ready_.empty()) return;
      // A dropped line leaves ready_ empty, so the loop goes on to the next one.
      continue;
    }
    const std::size_t had = ahead_.size();
    ahead_.resize(had + kPiece);
    const io::ReadResult got = text_.read(ahead_.data() + had, kPiece);
    ahead_.resize(had + got.size);
    if (got.failed) failed_ = true;
    // A piece shorter than asked for counts as the end, so text_ must fill each request until it
    // runs out.
    if (got.failed || got.ended || got.size < kPiece) ended_ = true;
  }
}

io::ReadResult HeaderFields::read(char* bytes, std::size_t size) {
  io::ReadResult result;
  while (result.size < size) {
    if (handed_ == ready_.size()) {
      if (!inHeader_) {
        // Past the header: straight from the text.
        if (ended_) {
          result.ended = true;
          break;
        }
        // Only what ready_ left unfilled is asked for: of 100 bytes with 30 already copied, 70.
        const std::size_t want = size - result.size;
        const io::ReadResult got = text_.read(bytes + result.size, want);
        result.size += got.size;
        if (got.failed) failed_ = true;
        if (got.failed || got.ended || got.size < want) {
          ended_ = true;
          result.ended = true;
        }
        break;
      }
      nextLine();
      if (ready_.empty() && ended_ && ahead_.empty()) {
        result.ended = true;
        break;
      }
      continue;
    }
    const std::size_t piece = std::min(size - result.size, ready_.size() - handed_);
    std::memcpy(bytes + result.size, ready_.data() + handed_, piece);
    handed_ += piece;
    result.size += piece;
  }
  result.failed = failed_ && result.size == 0;
  return result;
}

}  // namespace reelwright::sync
