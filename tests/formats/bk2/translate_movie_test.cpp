#include "formats/bk2/translate_movie.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <sstream>
#include <string>

#include "formats/bk2/bk2_movie.h"
#include "io/random_access.h"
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
Translated translateBk2(const std::string& log, const io::BlockShape& form) {
  std::istringstream stream(testing::storedZip(
      {{"Header.txt", "Platform NES\r\nCore NesHawk\r\n"}, {"Input Log.txt", log}}));
  io::StreamRandomAccess file(stream);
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

// Two gamepads' frame lines as BizHawk reads them, each control the next byte that is not "|":
// the FM2 line, worked out from that rule alone.
std::string walked(std::string_view line) {
  static constexpr std::size_t kToFm2[8] = {3, 2, 1, 0, 4, 5, 6, 7};  // Up Down Left Right...
  std::string controls;
  for (const char c : line) {
    if (c != '|') controls += c;
  }
  const int command = (controls[0] != '.' ? 2 : 0) + (controls[1] != '.' ? 1 : 0);
  std::string fm2 = {'|', static_cast<char>('0' + command), '|'};
  for (std::size_t pad = 0; pad < 2; ++pad) {
    std::string field = "........";
    for (std::size_t i = 0; i < 8; ++i) {
      if (controls[2 + 8 * pad + i] != '.') field[kToFm2[i]] = "RLDUTSBA"[kToFm2[i]];
    }
    fm2 += field + "|";
  }
  return fm2 + "|\r\n";
}

// Frame lines of one shape are converted many at a time; each line that is not like the others
// (a command pressed, a "|" in another place, a control character, another length) is converted
// alone, and the lines after it in runs again. Every line gives what BizHawk's rule gives.
TEST(TranslateBk2, FramesInRunsAndTheLinesBetween) {
  const std::string key =
      "LogKey:#Power|Reset|#P1 Up|P1 Down|P1 Left|P1 Right|P1 Start|P1 Select|P1 B|P1 A|"
      "#P2 Up|P2 Down|P2 Left|P2 Right|P2 Start|P2 Select|P2 B|P2 A|";
  const std::string odd[] = {"|P.|U.......|........|",  "|.r|........|.......A|",
                             "|..|.......|.........|",  "|..|...\t....|........|",
                             "|..|U.......|........|x", "|..|UDLRSsBA|UDLRSsBA"};
  for (const char* end : {"\r\n", "\n"}) {
    std::string log = "[Input]\r\n" + key + "\r\n";
    std::string frames;
    std::uint32_t random = 7;
    for (int i = 0; i < 3000; ++i) {
      std::string line = "|..|........|........|";
      for (const std::size_t at : {4U, 6U, 11U, 13U, 17U, 20U}) {
        random = random * 1103515245 + 12345;
        if ((random >> 16) % 3 == 0) line[at] = "UDLRSsBA"[(at - 4) % 9 % 8];
      }
      if (i % 97 == 50) line = odd[static_cast<std::size_t>(i / 97) % std::size(odd)];
      log += line + end;
      frames += walked(line);
    }
    for (const io::BlockShape& form : testing::kForms) {
      SCOPED_TRACE(std::to_string(form.readBytes) + "-byte reads");
      const Translated translated = translateBk2(log + "[/Input]\r\n", form);
      EXPECT_EQ(translated.outcome, Outcome::written);
      EXPECT_EQ(translated.frames, frames);
    }
  }
}

}  // namespace
}  // namespace reelwright::bk2
