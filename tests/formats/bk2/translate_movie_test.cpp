#include "formats/bk2/translate_movie.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "formats/bk2/bk2_movie.h"
#include "io/input_file.h"
#include "support/movie_streams.h"
#include "support/zip_builder.h"

namespace reelwright::bk2 {
namespace {

using formats::Outcome;

const std::string kLogKey =
    "LogKey:#Power|Reset|#P1 Up|P1 Down|P1 Left|P1 Right|P1 Start|P1 Select|P1 B|P1 A|";

struct Translated {
  Outcome outcome = Outcome::written;
  std::string frames;  // the FM2 after its header
};

// The movie whose input log is `log`, read and translated in memory in `form`.
Translated translateBk2(const std::string& log, const io::BlockShape& form,
                        const std::string& core = "NesHawk") {
  const std::string zip = testing::storedZip(
      {{"Header.txt", "Platform NES\r\nCore " + core + "\r\n"}, {"Input Log.txt", log}});
  io::MemoryFile file(zip);
  zip::ZipArchive archive(file);
  Movie movie;
  const auto ignore = [](formats::Warning) {};
  Translated translated;
  if (const auto refused = readMovie(archive, ignore, movie)) {
    translated.outcome = refused->outcome;
    return translated;
  }
  std::ostringstream output;
  io::StreamSink sink(output);
  translated.outcome = translateMovie(archive, movie, sink, ignore, form);
  const std::string fm2 = output.str();
  translated.frames = fm2.substr(fm2.find("port2 0\r\n") + 9);
  return translated;
}

// A LogKey line after the first frame is compared with the movie's, in pieces where it is
// longer than the room before a block, as it is with the smallest forms.
TEST(TranslateBk2, LogKeyAfterTheFirstFrame) {
  struct Case {
    std::string name, secondKey;
    Outcome outcome;
    std::string frames;
  } cases[] = {
      {"the same", kLogKey, Outcome::written, "|0|...U...A|||\r\n|0|........|||\r\n"},
      {"longer", kLogKey + "P2 A|", Outcome::logKeyChanged, "|0|...U...A|||\r\n"},
      {"shorter", kLogKey.substr(0, kLogKey.size() - 5), Outcome::logKeyChanged,
       "|0|...U...A|||\r\n"},
      {"one byte changed", "LogKey:#Power|Reset|#P2" + kLogKey.substr(23), Outcome::logKeyChanged,
       "|0|...U...A|||\r\n"},
  };
  for (const Case& c : cases) {
    for (const io::BlockShape& form : testing::kForms) {
      SCOPED_TRACE(c.name + ", " + std::to_string(form.readBytes) + "-byte reads");
      const Translated translated = translateBk2(
          "[Input]\r\n" + kLogKey + "\r\n|..|U......A|\r\n" + c.secondKey + "\r\n|..|........|\r\n",
          form);
      EXPECT_EQ(translated.outcome, c.outcome);
      EXPECT_EQ(translated.frames, c.frames);
    }
  }
}

// Frame lines ended by CR LF, LF or CR alone, across every block edge of the small forms.
TEST(TranslateBk2, EveryLineEnd) {
  std::string log = "[Input]\r" + kLogKey + "\n";
  std::string frames;
  const char* const ends[] = {"\r\n", "\n", "\r"};
  for (int i = 0; i < 60; ++i) {
    log += std::string(i % 2 ? "|.r|U......A|" : "|..|........|") + ends[i % 3];
    frames += i % 2 ? "|1|...U...A|||\r\n" : "|0|........|||\r\n";
  }
  for (const io::BlockShape& form : testing::kForms) {
    SCOPED_TRACE(std::to_string(form.readBytes) + "-byte reads");
    const Translated translated = translateBk2(log + "[/Input]\r", form);
    EXPECT_EQ(translated.outcome, Outcome::written);
    EXPECT_EQ(translated.frames, frames);
  }
}

// A frame line as BizHawk reads it, each control the next byte that is not "|": the FM2 line,
// worked out from that rule alone, gamepad p of the LogKey in FM2 field `fieldOf[p]`, the
// console's first control Power (NesHawk) or Reset (the QuickNES cores).
std::string walked(std::string_view line, const std::vector<std::size_t>& fieldOf,
                   bool resetFirst) {
  static constexpr std::size_t kToFm2[8] = {3, 2, 1, 0, 4, 5, 6, 7};  // Up Down Left Right...
  std::string controls;
  for (const char c : line) {
    if (c != '|') controls += c;
  }
  const bool first = controls[0] != '.', second = controls[1] != '.';
  const int command =
      resetFirst ? (first ? 1 : 0) + (second ? 2 : 0) : (first ? 2 : 0) + (second ? 1 : 0);
  std::vector<std::string> fields(fieldOf.size(), "........");
  for (std::size_t pad = 0; pad < fieldOf.size(); ++pad) {
    for (std::size_t i = 0; i < 8; ++i) {
      if (controls[2 + 8 * pad + i] != '.') fields[fieldOf[pad]][kToFm2[i]] = "RLDUTSBA"[kToFm2[i]];
    }
  }
  std::string fm2 = {'|', static_cast<char>('0' + command), '|'};
  for (const std::string& field : fields) fm2 += field + "|";
  return fm2 + "|\r\n";
}

// Frame lines of one shape are converted many at a time; each line that is not like the others
// (a command pressed, a "|" in another place, a control character, another length) is converted
// alone, and the lines after it in runs again. Every line gives what BizHawk's rule gives: for
// two gamepads, and for a Four Score (from the LogKey, no settings): quickerNES's puts P1 to P4
// in FM2's fields in order, and its lines run in three blocks, checked in three windows;
// NesHawk's puts P1, P3, P2 and P4 there, which no three blocks make, so its lines are each
// converted alone.
TEST(TranslateBk2, FramesInRunsAndTheLinesBetween) {
  const struct {
    std::string core;
    std::size_t pads;
    std::vector<std::size_t> fieldOf;
  } shapes[] = {{"NesHawk", 2, {0, 1}},
                {"quickerNES", 2, {0, 1}},
                {"quickerNES", 4, {0, 1, 2, 3}},
                {"NesHawk", 4, {0, 2, 1, 3}}};
  for (const auto& shape : shapes) {
    const bool resetFirst = shape.core == "quickerNES";
    std::string key = resetFirst ? "LogKey:#Reset|Power|" : "LogKey:#Power|Reset|";
    std::string released = "|..|";
    for (std::size_t pad = 1; pad <= shape.pads; ++pad) {
      key += '#';
      for (const char* button : {"Up", "Down", "Left", "Right", "Start", "Select", "B", "A"}) {
        key.append("P").append(std::to_string(pad)).append(" ").append(button).append("|");
      }
      released += "........|";
    }
    std::vector<std::string> odd = {"|P" + released.substr(2), "|.r" + released.substr(3),
                                    released + "x", released.substr(0, released.size() - 1)};
    for (std::size_t separator = 12; separator < released.size() - 1; separator += 9) {
      std::string moved = released;  // the "|" one byte early: a button after it
      std::swap(moved[separator - 1], moved[separator]);
      odd.push_back(moved);
    }
    odd.push_back(released.substr(0, released.size() - 3) + "\t.|");
    for (const char* end : {"\r\n", "\n"}) {
      SCOPED_TRACE(shape.core + ", " + std::to_string(shape.pads) + " gamepads");
      std::string log = "[Input]\r\n" + key + "\r\n";
      std::string frames;
      std::uint32_t random = 7;
      for (std::size_t i = 0; i < 3000; ++i) {
        std::string line = released;
        for (std::size_t at = 4; at < line.size(); at += 3) {
          random = random * 1103515245 + 12345;
          if (line[at] == '.' && (random >> 16) % 3 == 0) line[at] = "UDLRSsBA"[(at - 4) % 9];
        }
        if (i % 97 == 50) line = odd[i / 97 % odd.size()];
        log += line + end;
        frames += walked(line, shape.fieldOf, resetFirst);
      }
      for (const io::BlockShape& form : testing::kForms) {
        SCOPED_TRACE(std::to_string(form.readBytes) + "-byte reads");
        const Translated translated = translateBk2(log + "[/Input]\r\n", form, shape.core);
        EXPECT_EQ(translated.outcome, Outcome::written);
        EXPECT_EQ(translated.frames, frames);
      }
    }
  }
}

// The log's start is read in pieces of 1 KiB to find the LogKey and the first frame line: lines
// before them of any length, and a LogKey or a first frame line that crosses the end of a piece,
// are read as when they come first.
TEST(TranslateBk2, LogKeyAndFirstFrameAcrossTheStartsReads) {
  const std::string head = "[Input]";
  for (const char* end : {"\r\n", "\n", "\r"}) {
    const std::size_t endBytes = std::string_view(end).size();
    // Junk lines that end the LogKey past 1024 bytes, the first frame line past 1024, and one
    // junk line longer than a piece.
    for (const std::size_t junk :
         {std::size_t{0}, 1000 - head.size() - 2 * endBytes,
          1020 - head.size() - 2 * endBytes - kLogKey.size(), std::size_t{3000}}) {
      SCOPED_TRACE(std::to_string(junk) + " bytes of junk, line end of " +
                   std::to_string(endBytes));
      std::string log = head + end;
      if (junk > 0) log += std::string(junk, 'j') + end;
      log += kLogKey + end + "|..|U......A|" + end + "|..|........|" + end;
      const Translated translated = translateBk2(log, testing::kForms[0]);
      EXPECT_EQ(translated.outcome, Outcome::written);
      EXPECT_EQ(translated.frames, "|0|...U...A|||\r\n|0|........|||\r\n");
    }
  }
}

}  // namespace
}  // namespace reelwright::bk2
