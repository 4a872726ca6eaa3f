#include "formats/bk2/comment_lines.h"

#include <cstdint>
#include <limits>

namespace reelwright::bk2 {
namespace {

constexpr std::string_view kMovieOrigin = "MovieOrigin .fm2 version ";
constexpr std::string_view kFceuxOrigin = "emuOrigin FCEUX version ";

bool allDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Whether `text` may still become, as more bytes follow, the line `prefix` and digits.
bool mayBecome(std::string_view text, std::string_view prefix) {
  const std::size_t common = std::min(text.size(), prefix.size());
  if (text.substr(0, common) != prefix.substr(0, common)) return false;
  return text.size() <= prefix.size() || allDigits(text.substr(prefix.size()));
}

// The whitespace .NET's number parsing allows around a number: tab to CR, and space.
bool numberWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int digitOf(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void HeldWhitespace::add(std::string_view character) {
  if (!runs_.empty() && runs_.back().first == character) {
    ++runs_.back().second;
  } else {
    runs_.emplace_back(std::string(character), 1);
  }
}

void HeldWhitespace::writeTo(fm2::Fm2Writer& output) const {
  for (const auto& [character, count] : runs_) {
    for (std::size_t i = 0; i < count; ++i) output.write(character);
  }
}

void CommentLineReader::beginComment() {
  inComment_ = true;
  if (output_ == nullptr) return;
  output_->write(fm2::keyName(fm2::Key::comment));
  output_->write(" ");
  blank_.writeTo(*output_);
}

void CommentLineReader::take(std::string_view bytes) {
  if (inComment_) {
    if (output_ != nullptr) output_->write(bytes);
    return;
  }
  characters_.each(bytes, [&](std::string_view character, char32_t value) {
    if (inComment_) {
      if (output_ != nullptr) output_->write(character);
      return;
    }
    if (!mayBeOrigin_ || origin_.empty()) {
      if (text::isUnicodeWhitespace(value)) {
        blank_.add(character);
        mayBeOrigin_ = false;  // an origin line begins with its key
        if (blank_.full()) beginComment();
        return;
      }
      if (!mayBeOrigin_) {
        beginComment();
        if (output_ != nullptr) output_->write(character);
        return;
      }
    }
    // Held while the line may still be an origin line, then written as a comment.
    origin_ += character;
    if (!mayBecome(origin_, kMovieOrigin) && !mayBecome(origin_, kFceuxOrigin)) {
      mayBeOrigin_ = false;
      beginComment();
      if (output_ != nullptr) output_->write(origin_);
      origin_.clear();
    }
  });
}

std::optional<std::string> CommentLineReader::end() {
  characters_.end([&](std::string_view character, char32_t) {
    if (!inComment_) {
      mayBeOrigin_ = false;
      beginComment();
      if (output_ != nullptr) output_->write(origin_);
      origin_.clear();
    }
    if (output_ != nullptr) output_->write(character);
  });
  std::optional<std::string> version;
  if (!inComment_ && !origin_.empty()) {
    // What was held is an origin line when it is whole; else a comment after all.
    if (origin_.starts_with(kFceuxOrigin) && allDigits(origin_.substr(kFceuxOrigin.size()))) {
      version = origin_.substr(kFceuxOrigin.size());
    } else if (!(origin_.starts_with(kMovieOrigin) &&
                 allDigits(origin_.substr(kMovieOrigin.size())))) {
      beginComment();
      if (output_ != nullptr) output_->write(origin_);
    }
  }
  if (inComment_ && output_ != nullptr) output_->write(fm2::kLineEnd);
  *this = CommentLineReader(output_);
  return version;
}

void SubtitleLineReader::Number::take(char c) {
  if (state == State::bad) return;
  if (state == State::leading && numberWhite(c)) return;
  if (state == State::leading && !hex && !sign && (c == '+' || c == '-')) {
    sign = true;
    negative = c == '-';
    return;
  }
  const int digit = digitOf(c, hex);
  if ((state == State::leading || state == State::digits) && digit >= 0) {
    state = State::digits;
    // Past the field's range the value stays where it is: the number is refused all the same.
    const std::int64_t limit = hex ? std::int64_t{0xFFFFFFFF} : std::int64_t{1} << 31;
    if (value <= limit) value = value * (hex ? 16 : 10) + digit;
    return;
  }
  // After the digits, only whitespace and the NUL bytes .NET allows after a number.
  if (state != State::leading && (numberWhite(c) || c == '\0')) {
    state = State::trailing;
    return;
  }
  state = State::bad;
}

bool SubtitleLineReader::Number::good() const {
  if (state != State::digits && state != State::trailing) return false;
  if (hex) return value <= 0xFFFFFFFF;
  return negative ? value <= std::int64_t{1} << 31
                  : value <= std::numeric_limits<std::int32_t>::max();
}

void SubtitleLineReader::endFields() {
  // The field just read was the last of the numbers: the line is kept or dropped here.
  if (!kept_) return;
  if (output_ != nullptr) {
    output_->write(fm2::kSubtitleKeyword);
    output_->write(" ");
    output_->write(std::to_string(frame_));
    output_->write(" ");
  }
}

// Characters of the message that follow each other in the piece are written at once.
void SubtitleLineReader::writeText() {
  if (output_ != nullptr && !text_.empty()) output_->write(text_);
  text_ = {};
}

void SubtitleLineReader::takeMessage(std::string_view character, char32_t value) {
  if (!kept_) return;
  if (text::isUnicodeWhitespace(value)) {
    if (!messageBegun_) return;
    writeText();
    trailing_.add(character);
    if (trailing_.full() && output_ != nullptr) {
      trailing_.writeTo(*output_);
      trailing_.clear();
    }
    return;
  }
  messageBegun_ = true;
  if (output_ == nullptr) return;
  trailing_.writeTo(*output_);
  trailing_.clear();
  if (text_.data() + text_.size() == character.data()) {
    text_ = std::string_view(text_.data(), text_.size() + character.size());
    return;
  }
  writeText();
  text_ = character;
}

void SubtitleLineReader::take(std::string_view bytes) {
  while (field_ < 6 && !bytes.empty()) {
    const char c = bytes.front();
    bytes.remove_prefix(1);
    if (c != ' ') {
      if (field_ > 0) number_.take(c);
      continue;
    }
    // A space ends the field.
    if (field_ > 0) {
      kept_ = kept_ && number_.good();
      if (field_ == 1 && kept_) {
        frame_ = static_cast<std::int32_t>(number_.negative ? -number_.value : number_.value);
      }
    }
    ++field_;
    number_ = Number{.hex = field_ == 5};
    if (field_ == 6) endFields();
  }
  if (field_ == 6 && !bytes.empty()) {
    characters_.each(bytes, [&](std::string_view character, char32_t value) {
      // A character cut between pieces is joined apart from the piece: written alone.
      const bool inPiece =
          character.data() >= bytes.data() && character.data() < bytes.data() + bytes.size();
      takeMessage(character, value);
      if (!inPiece) writeText();
    });
    writeText();
  }
}

bool SubtitleLineReader::end() {
  bool kept = false;
  if (field_ == 5) {
    // The colour ends the line: a subtitle with an empty message.
    kept_ = kept_ && number_.good();
    field_ = 6;
    endFields();
  }
  if (field_ == 6) {
    characters_.end([&](std::string_view character, char32_t value) {
      takeMessage(character, value);
      writeText();
    });
    kept = kept_;
    if (kept && output_ != nullptr) output_->write(fm2::kLineEnd);
  }
  *this = SubtitleLineReader(output_);
  return kept;
}

}  // namespace reelwright::bk2
