#include "formats/registry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "formats/bk2/bk2_format.h"
#include "formats/bk2/rejection.h"
#include "formats/bkm/bkm_format.h"
#include "io/input_file.h"
#include "support/zip_builder.h"

namespace reelwright::formats {
namespace {

const std::string kBk2 = testing::storedZip(
    {{"Header.txt", "Platform NES\r\n"},
     {"Input Log.txt", "[Input]\r\nLogKey:#Power|Reset|\r\n|..|\r\n[/Input]\r\n"}});
const std::string kEmptyZip = std::string("PK\x05\x06", 4) + std::string(18, '\0');

struct Asked {
  const MovieFormat* format;
  std::optional<Outcome> refusal;  // what its preparing refused, if anything
};

// The format the registry gives the movie of `bytes` named `name`, read from a regular file or
// a pipe, and what preparing it refuses.
Asked ask(const std::string& bytes, const std::string& name, bool regularFile = true) {
  io::MemoryFile file(bytes);
  char start[kPeekBytes];
  const io::ReadResult got = file.read(start, sizeof start);
  MovieLook look(file, std::string_view(start, got.size), name, regularFile, bytes.size());
  const MovieFormat& format = look.format();
  std::unique_ptr<PreparedMovie> prepared;
  const Refusal refused = format.prepare(
      look.file(), [](Warning) {}, prepared);
  return {&format, refused ? std::optional(refused->outcome) : std::nullopt};
}

// Which format a movie is, by its first bytes, its name and a zip archive's entries, and what a
// movie the highest bidder can't convert is refused as.
TEST(MovieRegistry, TheHighestBidWins) {
  const MovieFormat* const bk2 = &bk2::bk2Format();
  const MovieFormat* const bkm = &bkm::bkmFormat();
  const struct {
    std::string name, bytes, path;
    bool regularFile;
    const MovieFormat* format;
    std::optional<Outcome> refusal;
  } cases[] = {
      {"a BK2", kBk2, "run.bk2", true, bk2, std::nullopt},
      {"a BK2 named as a BKM", kBk2, "run.bkm", true, bk2, std::nullopt},
      {"a BK2 from a pipe", kBk2, "/dev/stdin", false, bk2, bk2::Rejection::archiveFromPipe},
      {"an empty zip", kEmptyZip, "set.zip", true, bk2, bk2::Rejection::notAMovieArchive},
      {"only PK, named as a BKM", "PK", "pk.bkm", true, bk2, bk2::Rejection::archiveDamaged},
      {"an empty file named as a BK2", "", "empty.bk2", true, bk2, bk2::Rejection::notZipArchive},
      {"a text named as a TAStudio project", "MovieVersion BizHawk v0.0.1\r\n", "a.TASPROJ", true,
       bk2, bk2::Rejection::notZipArchive},
      {"a BKM", "MovieVersion BizHawk v0.0.1\r\n", "a.bkm", true, bkm, std::nullopt},
      {"an empty file of another name", "", "empty", true, bkm, std::nullopt},
      {"frames from a pipe", "|.|........|\r\n", "/dev/stdin", false, bkm, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Asked asked = ask(c.bytes, c.path, c.regularFile);
    EXPECT_EQ(asked.format, c.format);
    EXPECT_EQ(asked.refusal, c.refusal);
  }
}

// A format of another emulator whose movies are zip archives too bids on its own entries, and
// wins a zip that holds them over BK2's bid on the signature alone; BK2 still wins its own.
TEST(MovieRegistry, ZipFormatsToldApartByTheirEntries) {
  class OtherZipFormat final : public MovieFormat {
   public:
    std::span<const std::string_view> extensions() const override { return {}; }
    bool zipArchives() const override { return true; }
    Bid bid(const MovieFile& file) const override {
      return file.archive != nullptr && file.archive->find("movie.json") ? Bid::entries : Bid::none;
    }
    Refusal prepare(MovieFile&, const WarningHandler&,
                    std::unique_ptr<PreparedMovie>&) const override {
      return std::nullopt;
    }
  } other;
  const MovieFormat* const formats[] = {&bk2::bk2Format(), &other, &bkm::bkmFormat()};
  const auto best = [&](const std::string& bytes) {
    io::MemoryFile file(bytes);
    MovieLook look(file, std::string_view(bytes).substr(0, kPeekBytes), "movie.zip", true,
                   bytes.size());
    return &bestFormat(look.file(), formats);
  };
  EXPECT_EQ(best(testing::storedZip({{"movie.json", "{}"}})), &other);
  EXPECT_EQ(best(kBk2), &bk2::bk2Format());
  EXPECT_EQ(best(kEmptyZip), &bk2::bk2Format());
}

TEST(MovieRegistry, NamesOfMovies) {
  EXPECT_TRUE(namedAsMovie("run.BKM"));
  EXPECT_TRUE(namedAsMovie("a.tasproj"));
  EXPECT_FALSE(namedAsMovie("game.nes"));
  EXPECT_FALSE(namedAsMovie(".bk2x"));
  EXPECT_TRUE(namedAsArchiveMovie("run.Bk2"));
  EXPECT_FALSE(namedAsArchiveMovie("run.bkm"));
}

}  // namespace
}  // namespace reelwright::formats
