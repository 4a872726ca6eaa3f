#include "formats/bk2/translate_movie.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "formats/bk2/bk2_movie.h"
#include "io/input_file.h"
#include "support/inflate_choice.h"
#include "support/movie_streams.h"
#include "support/zip_builder.h"

namespace reelwright::bk2 {
namespace {

using formats::End;
using formats::Outcome;

const std::string kLogKey =
    "LogKey:#Power|Reset|#P1 Up|P1 Down|P1 Left|P1 Right|P1 Start|P1 Select|P1 B|P1 A|";

struct Translated {
  Outcome outcome = End::written;
  std::string frames;  // the FM2 after its header
};

// The movie of `entries`, read and translated in memory in `form`.
Translated translateEntries(const std::vector<std::pair<std::string, std::string>>& entries,
                            const io::BlockShape& form = {}) {
  const std::string zip = testing::storedZip(entries);
  io::MemoryFile file(zip);
  zip::ZipArchive archive(file, testing::inflateChoice());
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

// The movie whose input log is `log`, read and translated in memory in `form`.
Translated translateBk2(const std::string& log, const io::BlockShape& form,
                        const std::string& core = "NesHawk") {
  return translateEntries(
      {{"Header.txt", "Platform NES\r\nCore " + core + "\r\n"}, {"Input Log.txt", log}}, form);
}

// `text` (ASCII, or UTF-8 of the Basic Multilingual Plane) in UTF-16 or UTF-32 of either byte
// order, its byte-order mark first.
std::string encoded(const std::string& text, int unitBytes, bool bigEndian) {
  std::string out;
  const auto put = [&](std::uint32_t unit) {
    for (int i = 0; i < unitBytes; ++i) {
      const int shift = 8 * (bigEndian ? unitBytes - 1 - i : i);
      out.push_back(static_cast<char>((unit >> shift) & 0xFF));
    }
  };
  put(0xFEFF);
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::uint32_t value = lead;
    std::size_t length = 1;
    if (lead >= 0xE0) {
      value = lead & 0x0F;
      length = 3;
    } else if (lead >= 0xC0) {
      value = lead & 0x1F;
      length = 2;
    }
    for (std::size_t i = 1; i < length; ++i) {
      value = (value << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    }
    put(value);
    at += length;
  }
  return out;
}

// A LogKey line after the first frame is compared with the movie's, in pieces where it is
// longer than the room before a block, as it is with the smallest forms.
TEST(TranslateBk2, LogKeyAfterTheFirstFrame) {
  struct Case {
    std::string name, secondKey;
    Outcome outcome;
    std::string frames;
  } cases[] = {
      {"the same", kLogKey, End::written, "|0|...U...A|||\r\n|0|........|||\r\n"},
      {"longer", kLogKey + "P2 A|", bk2::Rejection::logKeyChanged, "|0|...U...A|||\r\n"},
      {"shorter", kLogKey.substr(0, kLogKey.size() - 5), bk2::Rejection::logKeyChanged,
       "|0|...U...A|||\r\n"},
      {"one byte changed", "LogKey:#Power|Reset|#P2" + kLogKey.substr(23),
       bk2::Rejection::logKeyChanged, "|0|...U...A|||\r\n"},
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
    EXPECT_EQ(translated.outcome, End::written);
    EXPECT_EQ(translated.frames, frames);
  }
}

// A frame line as BizHawk reads it, each control the next byte that is not "|": the FM2 line,
// worked out from that rule alone, gamepad p of the LogKey in FM2 field `fieldOf[p]`, the
// console's first control Power (NesHawk) or Reset (the QuickNES cores), or no console; of
// `fm2Fields` FM2 fields, those no gamepad is in empty.
std::string walked(std::string_view line, const std::vector<std::size_t>& fieldOf,
                   std::size_t fm2Fields, bool resetFirst, bool console) {
  static constexpr std::size_t kToFm2[8] = {3, 2, 1, 0, 4, 5, 6, 7};  // Up Down Left Right...
  std::string controls;
  for (const char c : line) {
    if (c != '|') controls += c;
  }
  const bool first = console && controls[0] != '.', second = console && controls[1] != '.';
  const int command =
      resetFirst ? (first ? 1 : 0) + (second ? 2 : 0) : (first ? 2 : 0) + (second ? 1 : 0);
  const std::size_t buttons = console ? 2 : 0;
  std::vector<std::string> fields(fm2Fields);
  for (const std::size_t field : fieldOf) fields[field] = "........";
  for (std::size_t pad = 0; pad < fieldOf.size(); ++pad) {
    for (std::size_t i = 0; i < 8; ++i) {
      if (controls[buttons + 8 * pad + i] != '.') {
        fields[fieldOf[pad]][kToFm2[i]] = "RLDUTSBA"[kToFm2[i]];
      }
    }
  }
  std::string fm2 = {'|', static_cast<char>('0' + command), '|'};
  for (const std::string& field : fields) fm2 += field + "|";
  return fm2 + "|\r\n";
}

// Frame lines of one shape, ended in CR LF, LF or CR alone, are converted many at a time; each
// line that is not like the others (a command pressed, a "|" in another place, a control
// character, another length) is converted alone, and the lines after it in runs again. Every line
// gives what BizHawk's rule gives: for one gamepad (a line shorter than a block of 16 bytes, with
// the console's group or without), for lines that carry a field more than their LogKey names (read
// only as far as the LogKey's controls), for two gamepads, and for a Four Score (from the LogKey,
// no settings): quickerNES's puts P1 to P4 in FM2's fields in order, and its lines run in three
// blocks, checked in three windows; NesHawk's puts P1, P3, P2 and P4 there, which takes four
// blocks.
TEST(TranslateBk2, FramesInRunsAndTheLinesBetween) {
  const struct {
    std::string core;
    std::size_t pads;
    std::vector<std::size_t> fieldOf;
    std::size_t fm2Fields;
    std::size_t unnamed = 0;  // fields of each line after the LogKey's
    bool console = true;      // the LogKey's console group, "|..|" in its lines
  } shapes[] = {{"NesHawk", 1, {0}, 2},           {"QuickNes", 1, {0}, 2},
                {"NesHawk", 1, {0}, 2, 0, false}, {"quickerNES", 2, {0, 1}, 2, 0, false},
                {"NesHawk", 1, {0}, 2, 1},        {"NesHawk", 2, {0, 1}, 2},
                {"quickerNES", 2, {0, 1}, 2},     {"quickerNES", 4, {0, 1, 2, 3}, 4},
                {"NesHawk", 4, {0, 2, 1, 3}, 4}};
  for (const auto& shape : shapes) {
    const bool resetFirst = shape.core != "NesHawk";  // the QuickNES cores: Reset|Power
    std::string key = !shape.console ? "LogKey:"
                      : resetFirst   ? "LogKey:#Reset|Power|"
                                     : "LogKey:#Power|Reset|";
    std::string released = shape.console ? "|..|" : "|";
    for (std::size_t pad = 1; pad <= shape.pads; ++pad) {
      key += '#';
      for (const char* button : {"Up", "Down", "Left", "Right", "Start", "Select", "B", "A"}) {
        key.append("P").append(std::to_string(pad)).append(" ").append(button).append("|");
      }
      released += "........|";
    }
    for (std::size_t field = 0; field < shape.unnamed; ++field) released += "........|";
    std::vector<std::string> odd = {"|P" + released.substr(2), "|.r" + released.substr(3),
                                    released + "x", released.substr(0, released.size() - 1)};
    for (std::size_t separator = released.find('|', 1) + (shape.console ? 9 : 0);
         separator < released.size() - 1; separator += 9) {
      std::string moved = released;  // the "|" one byte early: a button after it
      std::swap(moved[separator - 1], moved[separator]);
      odd.push_back(moved);
    }
    odd.push_back(released.substr(0, released.size() - 3) + "\t.|");
    for (const char* end : {"\r\n", "\n", "\r"}) {
      SCOPED_TRACE(shape.core + ", " + std::to_string(shape.pads) + " gamepads, " +
                   std::to_string(shape.unnamed) + " fields more" +
                   (shape.console ? "" : ", no console"));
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
        frames += walked(line, shape.fieldOf, shape.fm2Fields, resetFirst, shape.console);
      }
      for (const io::BlockShape& form : testing::kForms) {
        SCOPED_TRACE(std::to_string(form.readBytes) + "-byte reads");
        const Translated translated = translateBk2(log + "[/Input]\r\n", form, shape.core);
        EXPECT_EQ(translated.outcome, End::written);
        EXPECT_EQ(translated.frames, frames);
      }
    }
  }
}

// A button that is a "|" in a line of a run's length is a separator to BizHawk: the line is
// read as one control short, as it is alone, and not as a press.
TEST(TranslateBk2, AButtonThatIsABarEndsTheRun) {
  const std::string key = kLogKey + "#P2 Up|P2 Down|P2 Left|P2 Right|P2 Start|P2 Select|P2 B|P2 A|";
  const std::string log = "[Input]\r\n" + key + "\r\n|..|U......A|........|\r\n" +
                          "|..|U......A|........|\r\n|..|.......||........|\r\n";
  const Translated translated = translateBk2(log, testing::kForms[0]);
  EXPECT_EQ(translated.outcome, Outcome(bk2::Rejection::frameLineTooShort));
  EXPECT_EQ(translated.frames, "|0|...U...A|........||\r\n|0|...U...A|........||\r\n");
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
      EXPECT_EQ(translated.outcome, End::written);
      EXPECT_EQ(translated.frames, "|0|...U...A|||\r\n|0|........|||\r\n");
    }
  }
}

// Every text entry is read as BizHawk reads it, its byte-order mark choosing UTF-8, UTF-16 or
// UTF-32 of either byte order: the same FM2 as from UTF-8, its text written in UTF-8.
TEST(TranslateBk2, EntriesInEveryEncoding) {
  const std::string header = "Platform NES\r\nCore NesHawk\r\nGameName Déjà Vu\r\n";
  const std::string log = "[Input]\r\n" + kLogKey + "\r\n|..|U......A|\r\n|..|é.......|\r\n";
  const std::string settings =
      R"({"o":{"$type":"A.NES+NESSyncSettings, B","Controls":{"NesLeftPort":"UnpluggedNES",)"
      R"("NesRightPort":"ControllerNES"}}})";
  const std::string comments = "Première\r\n";
  const std::string subtitles = "subtitle 4 0 0 60 FF Déjà  vu\r\n";
  const auto movie = [&](const auto& encode) {
    return std::vector<std::pair<std::string, std::string>>{{"Header.txt", encode(header)},
                                                            {"Input Log.txt", encode(log)},
                                                            {"SyncSettings.json", encode(settings)},
                                                            {"Comments.txt", encode(comments)},
                                                            {"Subtitles.txt", encode(subtitles)}};
  };
  const std::string expected =
      "comment Première\r\nsubtitle 4 Déjà  vu\r\n|0||...U...A||\r\n|0||...U....||\r\n";
  const struct {
    std::string name;
    std::function<std::string(const std::string&)> encode;
  } encodings[] = {
      {"UTF-8", [](const std::string& text) { return text; }},
      {"UTF-8 with its mark", [](const std::string& text) { return "\xEF\xBB\xBF" + text; }},
      {"UTF-16 LE", [](const std::string& text) { return encoded(text, 2, false); }},
      {"UTF-16 BE", [](const std::string& text) { return encoded(text, 2, true); }},
      {"UTF-32 LE", [](const std::string& text) { return encoded(text, 4, false); }},
      {"UTF-32 BE", [](const std::string& text) { return encoded(text, 4, true); }},
  };
  for (const auto& encoding : encodings) {
    for (const io::BlockShape& form : testing::kForms) {
      SCOPED_TRACE(encoding.name + ", " + std::to_string(form.readBytes) + "-byte reads");
      const Translated translated = translateEntries(movie(encoding.encode), form);
      EXPECT_EQ(translated.outcome, End::written);
      EXPECT_EQ(translated.frames, expected);
    }
  }
  // A log without "[Input]" whose first line, the LogKey, follows a UTF-8 mark.
  const Translated marked =
      translateEntries({{"Header.txt", "Platform NES\r\n"},
                        {"Input Log.txt", "\xEF\xBB\xBF" + kLogKey + "\r\n|..|U......A|\r\n"}});
  EXPECT_EQ(marked.frames, "|0|...U...A|||\r\n");
}

// A frame line is walked as BizHawk walks its decoded string: a control a UTF-16 code unit, so a
// character of two or three UTF-8 bytes is one control, one beyond U+FFFF two, and each part of
// a byte sequence that is no character one U+FFFD.
TEST(TranslateBk2, CharactersBeyondAsciiInFrameLines) {
  const struct {
    std::string name, line, frame;
  } cases[] = {
      {"an é", "|..|é.......|", "|0|...U....|||"},
      {"a character of three bytes", "|..|.\xE2\x86\x91......|", "|0|..D.....|||"},
      {"a character beyond U+FFFF", "|..|\xF0\x9F\x98\x80......|", "|0|..DU....|||"},
      {"a lone byte of Latin-1", "|..|.\xE9......|", "|0|..D.....|||"},
      {"a sequence cut short", "|..|\xE2\x86.......|", "|0|...U....|||"},
      {"an overlong lead and its byte", "|..|\xC0\xAF......|", "|0|..DU....|||"},
      {"in the console group", "|é.|........|", "|2|........|||"},
  };
  for (const auto& c : cases) {
    for (const io::BlockShape& form : testing::kForms) {
      SCOPED_TRACE(c.name + ", " + std::to_string(form.readBytes) + "-byte reads");
      // Lines of the usual shape around it, which are converted in runs.
      std::string log = "[Input]\r\n" + kLogKey + "\r\n";
      std::string frames;
      for (int i = 0; i < 40; ++i) {
        log += (i == 20 ? c.line : "|..|........|") + std::string("\r\n");
        frames += (i == 20 ? c.frame : "|0|........|||") + std::string("\r\n");
      }
      const Translated translated = translateBk2(log, form);
      EXPECT_EQ(translated.outcome, End::written);
      EXPECT_EQ(translated.frames, frames);
    }
  }
}

// Comments and subtitles as BizHawk keeps them: a comment every line that is not blank, the
// origin lines of a movie imported from FM2 apart; a subtitle only when its five numbers read as
// BizHawk reads them, its frame written as the number it is and its message as it is but for
// the whitespace at its ends, and " " after the frame when the message is empty.
TEST(TranslateBk2, CommentsAndSubtitlesAsBizHawkKeepsThem) {
  const struct {
    std::string name, comments, subtitles, written;
  } cases[] = {
      {"comments",
       "MovieOrigin .fm2 version 3\r\nemuOrigin FCEUX version 22020\r\n\r\n \t\u3000\r\n"
       "MovieOriginal idea\r\nemuOrigin FCEUX version 2.6.4\r\nMovieOrigin .fm2 version 3b\r\n"
       "  two  spaces \r\n",
       "",
       "comment MovieOriginal idea\r\ncomment emuOrigin FCEUX version 2.6.4\r\n"
       "comment MovieOrigin .fm2 version 3b\r\ncomment   two  spaces \r\n"},
      {"subtitles", "",
       "subtitle 1 10 20 120 FFFFFFFF Power on\r\n"
       "subtitle 2 0 0 120 FFFFFFFF\r\n"
       "subtitle 3 0 0 120\r\n"
       "subtitle +007 -1 0 120 ff   two  spaces  \r\n"
       "subtitle x 0 0 120 FF not a frame\r\n"
       "subtitle 9 0 0 120 FG not a colour\r\n"
       "subtitle 9 0 0 120 1FFFFFFFF past 32 bits\r\n"
       "subtitle 2147483648 0 0 120 FF past an int\r\n"
       "subtitle -2147483648 0 0 120 FF\t the least\r\n"
       "subtitle 8 0 0 120 FF\tthe colour and a tab\r\n"
       "subtitle  5 0 0 120 FF two spaces after the keyword\r\n"
       "any 6 0\t 0 120 FF keyword and tab\r\n"
       "\r\n",
       "subtitle 1 Power on\r\nsubtitle 2 \r\nsubtitle 7 two  spaces\r\n"
       "subtitle -2147483648 the least\r\nsubtitle 6 keyword and tab\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<std::string, std::string>> entries = {
        {"Header.txt", "Platform NES\r\n"}, {"Input Log.txt", "[Input]\r\n" + kLogKey + "\r\n"}};
    if (!c.comments.empty()) entries.emplace_back("Comments.txt", c.comments);
    if (!c.subtitles.empty()) entries.emplace_back("Subtitles.txt", c.subtitles);
    const Translated translated = translateEntries(entries);
    EXPECT_EQ(translated.outcome, End::written);
    EXPECT_EQ(translated.frames, c.written);
  }
}

// Comments and subtitles of any size are written, read line by line from the archive when they
// are too large to hold: every line of entries of 300 KB.
TEST(TranslateBk2, CommentsAndSubtitlesOfAnySize) {
  std::string comments, subtitles, written;
  for (int i = 0; i < 14'000; ++i) {
    const std::string n = std::to_string(i);
    comments += "comment number " + n + "\r\n";
    written += "comment comment number " + n + "\r\n";
  }
  std::string writtenSubtitles;
  for (int i = 0; i < 14'000; ++i) {
    const std::string n = std::to_string(i);
    subtitles += "subtitle " + n + " 0 0 60 FFFFFFFF subtitle\r\n";
    writtenSubtitles += "subtitle " + n + " subtitle\r\n";
  }
  ASSERT_GT(comments.size(), std::size_t{256} << 10);
  ASSERT_GT(subtitles.size(), std::size_t{256} << 10);
  const Translated translated =
      translateEntries({{"Header.txt", "Platform NES\r\n"},
                        {"Input Log.txt", "[Input]\r\n" + kLogKey + "\r\n|..|........|\r\n"},
                        {"Comments.txt", comments},
                        {"Subtitles.txt", subtitles}});
  EXPECT_EQ(translated.outcome, End::written);
  EXPECT_TRUE(translated.frames == written + writtenSubtitles + "|0|........|||\r\n");
}

}  // namespace
}  // namespace reelwright::bk2
