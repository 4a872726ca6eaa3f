#include "formats/bk2/translate_movie.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace reelwright::bk2
