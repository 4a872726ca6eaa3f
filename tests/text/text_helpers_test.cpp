/*
 * Runs the string helpers over tables of input and expected result, with a trace in each loop so
 * that a failure names its row. The tables pin down the edges: which characters count as space,
 * where a cut may fall, and how keys and suffixes match without regard to case.
 */
#include "text/text_helpers.h"

#include <gtest/gtest.h>

#include <string>

namespace reelwright::text {
namespace {

TEST(TrimWhitespace, RemovesOnlyOuterSpaceTabCrLf) {
  struct Case {
    std::string text, expected;
  } cases[] = {
      {"", ""},
      {" \t \t", ""},
      {" a b\t", "a b"},
      {"\r\n\tvalue\r\n", "value"},
      {"\v x \f", "\v x \f"},  // vertical tab and form feed are not trimmed
      {"x", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(trimWhitespace(c.text), c.expected);
  }
}

TEST(LengthCutAtCharacter, CutsAtTheStartOfAUtf8Character) {
  // The literals are split after a hex escape because the b that follows is a hex digit too and
  // would be read into it.
  struct Case {
    std::string text;
    std::size_t most;
    std::string expected;
  } cases[] = {
      {"Zapper", 6, "Zapper"},
      {"Zapper", 3, "Zap..."},
      {"a\xC3\xA9"
       "b",
       2, "a..."},  // the cut falls inside the two bytes of an e-acute
      {"a\xE2\x86\x91"
       "b",
       3, "a..."},  // inside the three of an arrow
      {"a\xF0\x9F\x8E\xAE"
       "b",
       4, "a..."},  // inside the four of a game controller
      {"a\xC3\xA9"
       "b",
       3, "a\xC3\xA9..."},
      {"\x80\x80\x80\x80\x80", 2, "\x80\x80..."},  // not UTF-8: cut where it stands
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::size_t kept = lengthCutAtCharacter(c.text, c.most);
    // The dots are added here, and only when something was cut: in "a", e-acute, "b" a limit of 2
    // keeps 1 byte, and a limit of 3 keeps the whole character.
    EXPECT_EQ(c.text.substr(0, kept) + (kept < c.text.size() ? "..." : ""), c.expected);
  }
}

TEST(HasSuffixNoCase, MatchesAnExtensionInAnyCase) {
  // The name must be longer than the suffix, so ".bk2" alone does not match.
  struct Case {
    std::string name, suffix;
    bool expected;
  } cases[] = {
      {"run.bk2", ".bk2", true}, {"RUN.BK2", ".bk2", true},   {"run.Tasproj", ".tasproj", true},
      {".bk2", ".bk2", false},   {"run.bk2x", ".bk2", false}, {"bk2", ".bk2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hasSuffixNoCase(c.name, c.suffix), c.expected);
  }
}

TEST(StartsWithNoCase, MatchesOnlyAtTheStart) {
  // The key may end inside a word: "PAL" matches "palFlag 1".
  struct Case {
    std::string key, line;
    bool expected;
  } cases[] = {
      {"MD5", "md5 00ff", true},
      {"MD5", "MD5", true},
      {"MD5", " MD5 00ff", false},
      {"MD5", "xMD5", false},
      {"MD5", "MD", false},
      {"sub", "Submarine", true},
      {"emuOrigin FCEUX version", "EMUORIGIN fceux VERSION 2.1", true},
      {"PAL", "palFlag 1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + " / " + c.line);
    EXPECT_EQ(startsWithNoCase(c.key, c.line), c.expected);
  }
}

TEST(ValueAfterKey, TrimsAndKeepsTheLinesCase) {
  // No space is needed after the key. An empty result stands both for a key without a value and
  // for a line without the key.
  struct Case {
    std::string key, line, expected;
  } cases[] = {
      {"GameName", "gamename   Some Game  ", "Some Game"},
      {"GUID", "GUIDabc", "abc"},
      {"rerecordCount", "rerecordCount", ""},
      {"Author", "Author \t\r", ""},
      {"MD5", "MD5 D41d8C", "D41d8C"},
      {"key", "a KEY value", ""},  // a line that does not begin with the key has no value
      {"key", "ke", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(valueAfterKey(c.key, c.line), c.expected);
  }
}

}  // namespace
}  // namespace reelwright::text
