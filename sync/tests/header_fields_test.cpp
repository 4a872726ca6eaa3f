// SPDX-License-Identifier: GPL-2.0-or-later
#include "sync/header_fields.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace reelwright::sync {
namespace {

std::string changed(const std::string& text, const HeaderFields::Fields& fields,
                    std::size_t piece) {
  std::istringstream stream(text);
  io::StreamSource source(stream);
  HeaderFields header(source, fields);
  std::string out, buffer(piece, '\0');
  for (;;) {
    const io::ReadResult got = header.read(buffer.data(), piece);
    out.append(buffer, 0, got.size);
    if (got.ended || got.failed || got.size < piece) break;
  }
  return out;
}

TEST(HeaderFields, SetsEachKeyOnce) {
  const HeaderFields::Fields ram = {{"RAMInitOption", "3"}, {"RAMInitSeed", "5"}};
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {"version 3\nport0 1\n|0|........||\n",
       "version 3\nRAMInitOption 3\nRAMInitSeed 5\nport0 1\n|0|........||\n"},
      // The movie's own lines of those keys go; a key that only begins the same stays.
      {"version 3\nRAMInitOption 1\nRAMInitSeedling 2\nRAMInitSeed\t9\n|0|\n|RAMInitOption 1\n",
       "version 3\nRAMInitOption 3\nRAMInitSeed 5\nRAMInitSeedling 2\n|0|\n|RAMInitOption 1\n"},
      // CR LF line ends are kept, and the fields take them.
      {"version 3\r\ncomment x\r\n|0|\r\n",
       "version 3\r\nRAMInitOption 3\r\nRAMInitSeed 5\r\ncomment x\r\n|0|\r\n"},
      // A header with no rows, without a last line end.
      {"version 3", "version 3\nRAMInitOption 3\nRAMInitSeed 5\n"},
      {"version 3\nRAMInitSeed 1", "version 3\nRAMInitOption 3\nRAMInitSeed 5\n"},
  };
  for (const auto& test : cases) {
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
      SCOPED_TRACE(test.text + " in pieces of " + std::to_string(piece));
      EXPECT_EQ(changed(test.text, ram, piece), test.expected);
    }
  }
  // With no fields the text passes as it is.
  EXPECT_EQ(changed("version 3\nRAMInitOption 1\n|0|\n", {}, 2),
            "version 3\nRAMInitOption 1\n|0|\n");
}

TEST(HeaderFields, RowsPassWhole) {
  std::string rows;
  for (int row = 0; row < 30000; ++row) rows += "|0|R......A|........||\n";
  EXPECT_EQ(changed("version 3\n" + rows, {{"RAMInitOption", "1"}}, 1000),
            "version 3\nRAMInitOption 1\n" + rows);
}

}  // namespace
}  // namespace reelwright::sync
