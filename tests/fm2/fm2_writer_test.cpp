#include "fm2/fm2_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/fm2_text.h"

namespace reelwright::fm2 {
namespace {

// The frame line of a command and the buttons of each gamepad.
std::string frameLine(unsigned command, std::vector<std::uint8_t> gamepads) {
  return testing::fm2Text([&](Fm2Writer& output) {
    FrameLine line = output.beginFrameLine(command);
    for (const std::uint8_t buttons : gamepads) line.addGamepad(buttons);
    output.endFrameLine(line);
  });
}

TEST(Fm2Writer, FrameLines) {
  struct Case {
    unsigned command;
    std::vector<std::uint8_t> gamepads;
    std::string expected;
  } cases[] = {
      {0, {}, "|0||\r\n"},
      {1, {0x01}, "|1|R.......||\r\n"},
      {2, {0x80, 0xFF}, "|2|.......A|RLDUTSBA||\r\n"},
      {9, {0x08, 0x10, 0x20, 0x40}, "|9|...U....|....T...|.....S..|......B.||\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(frameLine(c.command, c.gamepads), c.expected);
  }
}

// Lines of every kind written through blocks of 64 bytes: each crosses the end of a block
// somewhere, and the text must be the same as through the tool's blocks.
TEST(Fm2Writer, LinesAcrossBlocks) {
  const std::string longText(200, 'x');
  const auto writeAll = [&](Fm2Writer& output) {
    output.writeLine(kFm2FirstLine);
    for (int i = 0; i < 8; ++i) {
      output.writeKeyLine(Key::romFilename, std::string(static_cast<std::size_t>(i), 'g'));
      FrameLine frame = output.beginFrameLine(0);
      for (const int buttons : {0xFF, 0x00, 0xFF, 0x00}) {
        frame.addGamepad(static_cast<std::uint8_t>(buttons));
      }
      output.endFrameLine(frame);
    }
    output.write(longText);
    output.write(kLineEnd);
    output.writeChecksumLine(std::string("\x00\xff\x10", 3));
    output.writeChecksumLine("");
  };
  std::string expected = "version 3\r\n";
  for (int i = 0; i < 8; ++i) {
    expected += "romFilename " + std::string(static_cast<std::size_t>(i), 'g') + "\r\n";
    expected += "|0|RLDUTSBA|........|RLDUTSBA|........||\r\n";
  }
  expected += longText + "\r\nromChecksum base64:AP8Q\r\nromChecksum base64:\r\n";
  EXPECT_EQ(testing::fm2Text(writeAll), expected);
  EXPECT_EQ(testing::fm2Text(writeAll, {.writeBytes = 64}), expected);
}

// Frame lines built past the end of a nearly full block: every write but the last is a whole
// block, in one thread and writing behind, and the text is as written.
TEST(Fm2Writer, WholeBlocksWritten) {
  struct Sizes final : io::Sink {
    bool write(const char* bytes, std::size_t size) override {
      text.append(bytes, size);
      sizes.push_back(size);
      return true;
    }
    std::string text;
    std::vector<std::size_t> sizes;
  };
  constexpr std::size_t kBlock = 100;
  for (const bool behind : {false, true}) {
    SCOPED_TRACE(behind ? "writing behind" : "in one thread");
    Sizes sink;
    io::BlockWriter blocks(sink, {.writeBytes = kBlock}, behind);
    if (behind) {
      ASSERT_TRUE(blocks.writeBehind());
    }
    Fm2Writer writer(blocks);
    std::string expected;
    for (int i = 0; i < 40; ++i) {
      FrameLine frame = writer.beginFrameLine(static_cast<unsigned>(i % 3));
      frame.addGamepad(static_cast<std::uint8_t>(i));
      writer.endFrameLine(frame);
      expected += frameLine(static_cast<unsigned>(i % 3), {static_cast<std::uint8_t>(i)});
      if (i % 7 == 0) {
        writer.writeLine("comment x");
        expected += "comment x\r\n";
      }
    }
    writer.finish();
    blocks.finish();
    EXPECT_EQ(sink.text, expected);
    ASSERT_FALSE(sink.sizes.empty());
    EXPECT_EQ(sink.sizes.back(), expected.size() % kBlock);
    sink.sizes.pop_back();
    EXPECT_EQ(sink.sizes, std::vector<std::size_t>(expected.size() / kBlock, kBlock));
  }
}

}  // namespace
}  // namespace reelwright::fm2
