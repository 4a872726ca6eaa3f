#include "front/messages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "formats/bizhawk/checksum.h"
#include "formats/bizhawk/rejection.h"
#include "formats/bk2/controls.h"
#include "formats/bk2/rejection.h"
#include "formats/bkm/header_line.h"
#include "formats/outcome.h"
#include "front/outcome.h"
#include "io/byte_stream.h"

namespace reelwright::front {
namespace {

// Every message the program prints, from the table of each module that has one, and the other
// lines of its console that the docs list ("{}" for a name or a number in them).
std::vector<formats::Message> everyMessage() {
  std::vector<formats::Message> messages;
  const auto add = [&](const auto& rows) {
    for (const auto& row : rows) messages.push_back(row.message);
  };
  add(formats::kEndMessages);
  add(bizhawk::kRejectionMessages);
  add(bizhawk::kChecksumWarnings);
  add(bkm::kRejectionMessages);
  add(bk2::kRejectionMessages);
  add(bk2::kLayoutWarnings);
  add(kFileMessages);
  add(kRomWarnings);
  messages.push_back({"Converted {} of {} movies."});
  messages.push_back({"ROM file: {}"});
  return messages;
}

std::string contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The rows of `text` that give a message: the text between `open` and `close` on each line that
// begins with `open`.
std::vector<std::string> rowsOf(const std::string& text, std::string_view open,
                                std::string_view close) {
  std::vector<std::string> rows;
  for (std::size_t at = 0; (at = text.find(open, at)) != std::string::npos;) {
    at += open.size();
    const std::size_t end = close.empty() ? text.find('\n', at) : text.find(close, at);
    if (end == std::string::npos) break;
    rows.push_back(text.substr(at, end - at));
    at = end;
  }
  return rows;
}

// The texts a document gives for messages, each as it stands there: several in one row are
// "`A` / `B`".
std::vector<std::string> documented(const std::vector<std::string>& rows) {
  std::vector<std::string> found;
  for (const std::string& listed : rows) {
    std::size_t from = 0;
    for (std::size_t cut; (cut = listed.find("` / `", from)) != std::string::npos; from = cut + 5) {
      found.push_back(listed.substr(from, cut - from));
    }
    found.push_back(listed.substr(from));
  }
  return found;
}

// Whether `listed` is `text` with one character or more where `text` has "{}".
bool matches(std::string_view listed, std::string_view text) {
  const std::size_t hole = text.find("{}");
  if (hole == std::string_view::npos) return listed == text;
  if (!listed.starts_with(text.substr(0, hole))) return false;
  const std::string_view rest = text.substr(hole + 2);
  for (std::size_t skip = hole + 1; skip <= listed.size(); ++skip) {
    if (matches(listed.substr(skip), rest)) return true;
  }
  return false;
}

// Whether `listed` gives `message`: its text with a name or number where the text has "{}",
// and " The output file is incomplete." after it where the message may end so.
bool gives(const std::string& listed, const formats::Message& message) {
  constexpr std::string_view kIncomplete = " The output file is incomplete.";
  const std::string_view text = listed;
  return matches(text, message.text) ||
         (message.partWay && text.ends_with(kIncomplete) &&
          matches(text.substr(0, text.size() - kIncomplete.size()), message.text));
}

// The manual page's lines that give a message: ".B ", maybe "\\&", then the message.
std::vector<std::string> manualMessages(const std::string& manual) {
  std::vector<std::string> found;
  for (std::string line : rowsOf(manual, "\n.B ", "")) {
    if (line.starts_with("\\&")) line.erase(0, 2);
    for (const std::string_view start :
         {"Error", "Warning", "Output", "Movies", "Converted", "ROM file"}) {
      if (line.starts_with(start)) {
        found.push_back(line);
        break;
      }
    }
  }
  return found;
}

// The README's table of console messages and the manual page list every message the program
// prints, and nothing that it does not.
TEST(Messages, EveryOneInTheReadmeAndTheManualPage) {
  const std::string readme = contents(REELWRIGHT_SOURCE_DIR "/README.md");
  const std::string manual = contents(REELWRIGHT_SOURCE_DIR "/doc/reelwright.1.in");
  const std::string table = readme.substr(readme.find("| Message | Meaning"));
  const struct {
    std::string name;
    std::vector<std::string> listed;
  } documents[] = {
      {"README.md", documented(rowsOf(table.substr(0, table.find("\n\n")), "\n| `", "` |"))},
      {"doc/reelwright.1.in", documented(manualMessages(manual))},
  };
  const std::vector<formats::Message> messages = everyMessage();
  for (const auto& document : documents) {
    SCOPED_TRACE(document.name);
    for (const formats::Message& message : messages) {
      bool found = false;
      for (const std::string& listed : document.listed) found = found || gives(listed, message);
      EXPECT_TRUE(found) << "not listed: " << message.text;
    }
    for (const std::string& listed : document.listed) {
      bool known = false;
      for (const formats::Message& message : messages) known = known || gives(listed, message);
      EXPECT_TRUE(known) << "no such message: " << listed;
    }
  }
}

// A name from the movie is cut at 64 bytes, at a character's start, and followed by "...";
// an outcome that ends part way says the output is incomplete only when it was opened; the
// savestate message has no line end.
TEST(Messages, PrintedAsTheConsoleShowsThem) {
  const auto printed = [](const Converted& converted) {
    std::ostringstream text;
    io::StreamSink console(text);
    printMessage(console, converted);
    return text.str();
  };
  Converted control;
  const std::string name = std::string(1, 'x').append(70, 'y');
  control.movie = {bk2::Rejection::controlRejected, name};
  std::string expected = "Error: The movie uses a control an FM2 movie can't carry: ";
  expected.append(name, 0, 64).append("....\n");
  EXPECT_EQ(printed(control), expected);
  Converted partWay;
  partWay.movie = {formats::End::readFailed};
  EXPECT_EQ(printed(partWay), "Error: Can't read the input file.\n");
  partWay.outputOpened = true;
  EXPECT_EQ(printed(partWay), "Error: Can't read the input file. The output file is incomplete.\n");
  Converted savestate;
  savestate.movie = {bizhawk::Rejection::savestateRejected};
  EXPECT_EQ(printed(savestate), "Movies that begin with a savestate are not supported.");
  EXPECT_FALSE(endsItsLine(savestate));
  Converted file;
  file.file = FileOutcome::inputIsRom;
  EXPECT_EQ(printed(file), "Error: The input file is an NES ROM image, not a movie.\n");
  EXPECT_TRUE(endsItsLine(file));
}

}  // namespace
}  // namespace reelwright::front
