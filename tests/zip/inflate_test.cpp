#include "zip/inflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/zip_builder.h"

namespace reelwright::zip {
namespace {

// The CRC-32 as zlib's table computes it, the reference.
std::uint32_t zlibTableCrc(std::uint32_t crc, std::string_view bytes) {
  return static_cast<std::uint32_t>(
      ::crc32_z(crc, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

// A text like a movie's log, with runs and changes, of `size` bytes.
std::string logLike(std::size_t size) {
  std::string text;
  for (std::size_t frame = 0; text.size() < size; ++frame) {
    text += frame % 7 == 0 ? "|..|U.......|........|\r\n" : "|..|....S..A|...L....|\r\n";
  }
  text.resize(size);
  return text;
}

struct Inflated {
  std::string bytes;
  Inflater::Status status = Inflater::Status::more;
  std::uint32_t crc = 0;
};

// Inflates `compressed` handed over `inPiece` bytes at a time into room of `outPiece` bytes.
Inflated inflateAll(Engine engine, Wrapping wrapping, const std::string& compressed,
                    std::size_t inPiece, std::size_t outPiece) {
  Inflater inflater(wrapping, engine);
  Inflated result;
  std::vector<char> room(outPiece);
  std::size_t at = 0;
  for (int stalled = 0; stalled < 3;) {
    const std::size_t offered = std::min(inPiece, compressed.size() - at);
    const Inflater::Step step = inflater.inflate({compressed.data() + at, offered}, room);
    at += step.taken;
    result.bytes.append(room.data(), step.given);
    result.status = step.status;
    if (step.status != Inflater::Status::more) break;
    stalled = step.taken == 0 && step.given == 0 ? stalled + 1 : 0;
  }
  if (result.status == Inflater::Status::ended) result.crc = inflater.crc();
  return result;
}

class InflateEngines : public ::testing::TestWithParam<Engine> {};

// Every engine inflates the same bytes, whatever pieces the input and the output come in, and
// knows their CRC-32 at the end.
TEST_P(InflateEngines, SameBytesInAnyPieces) {
  const std::string text = logLike(300000);
  const std::uint32_t crc = crc32(0, text, Engine::zlib);
  const struct {
    Wrapping wrapping;
    std::string compressed;
  } streams[] = {{Wrapping::raw, testing::deflated(text)},
                 {Wrapping::gzip, testing::deflated(text, MAX_WBITS + 16)},
                 {Wrapping::raw, testing::deflated("")}};
  for (const auto& stream : streams) {
    for (const auto& [in, out] : {std::pair{1UL, 7UL}, {65536UL, 1UL << 19}, {1UL << 20, 100UL}}) {
      const Inflated got = inflateAll(GetParam(), stream.wrapping, stream.compressed, in, out);
      ASSERT_EQ(got.status, Inflater::Status::ended) << in << " " << out;
      const bool empty = stream.compressed.size() < 10;
      EXPECT_EQ(got.bytes, empty ? "" : text);
      EXPECT_EQ(got.crc, empty ? 0U : crc);
    }
  }
}

// A stream that is broken, not of its wrapping, or whose gzip check fails is damaged; one cut
// short never ends.
TEST_P(InflateEngines, DamagedAndCutShort) {
  const std::string text = logLike(100000);
  std::string wrongCrc = testing::deflated(text, MAX_WBITS + 16);
  wrongCrc[wrongCrc.size() - 6] = static_cast<char>(wrongCrc[wrongCrc.size() - 6] ^ 1);
  const std::string badBlock = "\x07\x00";  // a final block of the reserved type 3
  for (const auto& [wrapping, compressed] :
       {std::pair{Wrapping::gzip, wrongCrc},
        {Wrapping::raw, badBlock},
        {Wrapping::gzip, std::string("not a gzip file at all")}}) {
    EXPECT_EQ(inflateAll(GetParam(), wrapping, compressed, 4096, 4096).status,
              Inflater::Status::damaged);
  }
  const std::string whole = testing::deflated(text);
  const std::string cut = whole.substr(0, whole.size() / 2);
  EXPECT_EQ(inflateAll(GetParam(), Wrapping::raw, cut, 4096, 4096).status, Inflater::Status::more);
}

TEST_P(InflateEngines, Crc32AsZlibComputesIt) {
  const std::string text = logLike(10007);
  const std::uint32_t whole = zlibTableCrc(0, text);
  EXPECT_EQ(crc32(0, text, GetParam()), whole);
  EXPECT_EQ(crc32(crc32(0, std::string_view(text).substr(0, 3), GetParam()),
                  std::string_view(text).substr(3), GetParam()),
            whole);
  EXPECT_EQ(crc32(0, "123456789", GetParam()), 0xCBF43926U);
}

// The CRC-32 folded 64 bytes at a time (where the processor can) against zlib's own table, at
// every length around the folding's steps (a lane of 16, four lanes, the 64 bytes it needs),
// from every alignment, and going on from a CRC of earlier bytes.
TEST(Crc32, FoldedAsZlibsTableComputesIt) {
  std::string bytes(4096 + 64, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 + i / 7);
  const std::string_view all(bytes);
  for (std::size_t offset = 0; offset < 16; ++offset) {
    for (std::size_t size = 0; size <= 300; ++size) {
      const std::string_view piece = all.substr(offset, size);
      ASSERT_EQ(crc32(0, piece), zlibTableCrc(0, piece)) << offset << " " << size;
      ASSERT_EQ(crc32(0xA5A5A5A5U, piece), zlibTableCrc(0xA5A5A5A5U, piece))
          << offset << " " << size;
    }
    const std::string_view large = all.substr(offset, 4096 + 48 - offset);
    ASSERT_EQ(crc32(0, large), zlibTableCrc(0, large)) << offset;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryEngine, InflateEngines, ::testing::ValuesIn(engines()),
                         [](const auto& engine) {
                           return engine.param == Engine::isal ? "isal" : "zlib";
                         });

}  // namespace
}  // namespace reelwright::zip
