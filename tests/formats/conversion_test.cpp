#include "formats/conversion.h"

#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <sstream>
#include <string>

#include "io/input_file.h"
#include "io/read_lines.h"

namespace reelwright::formats {
namespace {

enum class Stop { stopped, count };
inline constexpr MessageRow<Stop> kStopMessages[] = {{Stop::stopped, {"stopped"}}};
constexpr const auto& outcomeRows(Stop) { return kStopMessages; }

// A movie whose lines are copied into the FM2, ending as it is told to.
class CopiedLines final : public MovieTranslation {
 public:
  enum class Ends { atItsEnd, stopping, outOfMemory, damaged };
  CopiedLines(std::string_view bytes, Ends ends) : file_(bytes), ends_(ends) {}

  io::Source& source() override { return file_; }
  Overlap overlap() const override { return Overlap::writeBehind; }
  io::ReadEnd translate(io::BlockReader& reader, fm2::Fm2Writer& output) override {
    return io::readLines(reader, std::nullopt, [&](std::string_view line) {
      if (ends_ == Ends::outOfMemory && line == "last") throw std::bad_alloc();
      if (ends_ == Ends::stopping && line == "last") return false;
      if (!line.empty()) output.writeLine(line);
      return true;
    });
  }
  std::optional<Outcome> stopped() const override {
    return ends_ == Ends::stopping ? std::optional<Outcome>(Stop::stopped) : std::nullopt;
  }
  Outcome memoryShort() const override { return End::lineTooLong; }
  Outcome checked(Outcome outcome) override {
    return ends_ == Ends::damaged ? Outcome(Stop::stopped) : outcome;
  }

 private:
  io::MemoryFile file_;
  Ends ends_;
};

// A sink that fails once `good` bytes are written.
class FailingSink final : public io::Sink {
 public:
  explicit FailingSink(std::size_t good) : good_(good) {}
  bool write(const char* bytes, std::size_t size) override {
    if (size > good_) return false;
    good_ -= size;
    written.append(bytes, size);
    return true;
  }
  std::string written;

 private:
  std::size_t good_;
};

// How the reading ended, and what the format says of it, becomes the conversion's outcome: a
// write that failed before anything else, memory short in the middle as the format calls it, a
// line that stops the translation, and the format's check last.
TEST(ConvertMovie, OutcomeOfHowItEnded) {
  using Ends = CopiedLines::Ends;
  const std::string movie = "first\nsecond\nlast\n";
  const struct {
    std::string name;
    Ends ends;
    std::size_t good;
    Outcome outcome;
    std::string written;
  } cases[] = {
      {"to its end", Ends::atItsEnd, 1000, End::written, "first\r\nsecond\r\nlast\r\n"},
      {"a line stops it", Ends::stopping, 1000, Stop::stopped, "first\r\nsecond\r\n"},
      {"memory short part way", Ends::outOfMemory, 1000, End::lineTooLong, "first\r\nsecond\r\n"},
      {"the format's check", Ends::damaged, 1000, Stop::stopped, "first\r\nsecond\r\nlast\r\n"},
      {"a write that fails", Ends::atItsEnd, 4, End::writeFailed, ""},
  };
  for (const auto& c : cases) {
    for (const io::BlockShape& shape :
         {io::BlockShape{}, io::BlockShape{.readBytes = 5, .writeBytes = 8, .threaded = false}}) {
      SCOPED_TRACE(c.name + (shape.threaded ? ", threaded" : ", small blocks"));
      CopiedLines translation(movie, c.ends);
      FailingSink sink(c.good);
      EXPECT_EQ(convertMovie(translation, sink, shape), c.outcome);
      EXPECT_EQ(sink.written, c.written);
    }
  }
}

}  // namespace
}  // namespace reelwright::formats
