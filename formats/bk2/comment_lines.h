// The lines of a BK2's Comments.txt and Subtitles.txt, read as BizHawk reads each and written as
// the FM2's comment and subtitle lines. A line is taken as its bytes come, however long it is:
// only whitespace not yet known to be followed by text is held (as runs of one character, and
// at most HeldWhitespace::kMostRuns of them), and the text of what may be an origin line.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fm2/fm2_writer.h"
#include "text/unicode.h"

namespace reelwright::bk2 {

// Whitespace characters held until it is known whether text follows them: each character's
// UTF-8 bytes and how many times it came in a row, so that a run of one character of any
// length is held in a few bytes.
class HeldWhitespace {
 public:
  // The most runs held: whitespace that changes character more often than this is taken to be
  // followed by text, and written out.
  static constexpr std::size_t kMostRuns = 4096;

  void add(std::string_view character);
  bool full() const { return runs_.size() >= kMostRuns; }
  void writeTo(fm2::Fm2Writer& output) const;
  void clear() { runs_.clear(); }

 private:
  std::vector<std::pair<std::string, std::size_t>> runs_;
};

// The UTF-8 characters of a line handed over in pieces: a character cut between two pieces is
// held until its last byte comes.
class Characters {
 public:
  // Calls take(bytes, code point) for each character of `bytes`, after the one cut before them.
  template <class Take>
  void each(std::string_view bytes, Take&& take) {
    if (!cut_.empty()) {
      const std::size_t completing = std::min<std::size_t>(bytes.size(), 4);
      std::string joined = cut_ + std::string(bytes.substr(0, completing));
      const text::CodePoint point = text::codePointAt(joined, 0);
      if (point.cut && completing == bytes.size()) {
        cut_ = std::move(joined);
        return;
      }
      take(std::string_view(joined).substr(0, point.bytes), point.value);
      bytes.remove_prefix(point.bytes - cut_.size());
      cut_.clear();
    }
    for (std::size_t at = 0; at < bytes.size();) {
      const text::CodePoint point = text::codePointAt(bytes, at);
      if (point.cut) {
        cut_ = bytes.substr(at);
        return;
      }
      take(bytes.substr(at, point.bytes), point.value);
      at += point.bytes;
    }
  }
  // At the line's end: a character it cut short, as U+FFFD.
  template <class Take>
  void end(Take&& take) {
    if (!cut_.empty()) take(std::string_view(cut_), text::kReplacement);
    cut_.clear();
  }

 private:
  std::string cut_;
};

// A line of Comments.txt: a comment when it is not blank (nothing but Unicode whitespace, which
// BizHawk keeps no comment for) and not an origin line of a movie imported from FM2,
// "MovieOrigin .fm2 version N" or "emuOrigin FCEUX version N" with N ASCII digits; the second
// names the FCEUX version, the FM2's emuVersion.
class CommentLineReader {
 public:
  // Writes "comment LINE" and the line end to `output` for a comment; with none, only reads.
  explicit CommentLineReader(fm2::Fm2Writer* output) : output_(output) {}
  void take(std::string_view bytes);
  // Ends the line; the FCEUX version when it is an emuOrigin line. The reader then takes the next.
  std::optional<std::string> end();

 private:
  void beginComment();

  fm2::Fm2Writer* output_;
  Characters characters_;
  HeldWhitespace blank_;     // the whitespace the line began with
  bool inComment_ = false;   // the line is a comment, written as it comes
  bool mayBeOrigin_ = true;  // the text held may still be an origin line
  std::string origin_;       // the line's text while it may be one
};

// A line of Subtitles.txt, read as BizHawk's SubtitleList reads one: split at every space, the
// second to fifth fields 32-bit integers (the frame, then its place and duration, which an FM2
// has no room for), the sixth a 32-bit hex number (its colour), and the message the rest, with
// the whitespace at both its ends trimmed. A line of fewer than six fields, or one whose fields
// do not read as their numbers, is dropped as BizHawk drops it; any other gives "subtitle FRAME
// MESSAGE", the frame as the number it is, the space before the message even when it is empty
// (FCEUX takes the frame from before the first space).
class SubtitleLineReader {
 public:
  explicit SubtitleLineReader(fm2::Fm2Writer* output) : output_(output) {}
  void take(std::string_view bytes);
  // Ends the line; true when it is a subtitle BizHawk keeps. The reader then takes the next.
  bool end();

  // A number of the fields as .NET's parsing reads it (NumberStyles.Integer, or HexNumber for
  // the colour), taken a byte at a time.
  struct Number {
    enum class State { leading, digits, trailing, bad } state = State::leading;
    bool hex = false;
    bool negative = false;
    bool sign = false;  // a sign was read
    std::int64_t value = 0;
    void take(char c);
    bool good() const;  // a whole number in the field's range
  };

 private:
  void endFields();
  void takeMessage(std::string_view character, char32_t value);
  void writeText();

  fm2::Fm2Writer* output_;
  int field_ = 0;  // the field being read, counted from 0; 6 is the message
  Number number_;
  bool kept_ = true;  // no field so far says the line is dropped
  std::int32_t frame_ = 0;
  Characters characters_;
  bool messageBegun_ = false;  // the message's first character that is not whitespace came
  HeldWhitespace trailing_;    // whitespace in the message not yet known to be inside it
  std::string_view text_;      // characters of the message taken together, not yet written
};

}  // namespace reelwright::bk2
