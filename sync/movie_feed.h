// Where the FM2 text of each play of a check comes from, read from its first byte each time:
// an FM2 file as it is, or a BizHawk movie converted as reelwright converts it.
//
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "front/outcome.h"
#include "front/rom_choice.h"
#include "io/byte_stream.h"
#include "io/file_system.h"
#include "io/input_file.h"
#include "sync/movie_pipe.h"
#include "zip/inflate.h"

namespace reelwright::sync {

// What stops a check: its message, whole lines.
struct CheckFailed {
  std::string message;
};

// The console text of a conversion's outcome, or of a file's, with its line end.
std::string messageOf(const front::Converted& converted);
std::string messageOf(front::FileOutcome outcome);

// Bytes appended to a string.
class TextSink final : public io::Sink {
 public:
  explicit TextSink(std::string& text) : text_(text) {}
  bool write(const char* bytes, std::size_t size) override {
    text_.append(bytes, size);
    return true;
  }

 private:
  std::string& text_;
};

class MovieFeed {
 public:
  virtual ~MovieFeed() = default;
  // The text; throws CheckFailed when it can't be had.
  virtual io::Source& open() = 0;
  // Its size, when known before it is read.
  virtual std::optional<std::uint64_t> size() const { return std::nullopt; }
  // Ends the reading: throws CheckFailed when the text was not whole.
  virtual void close() = 0;
};

// An FM2 file.
class FileFeed final : public MovieFeed {
 public:
  FileFeed(io::FileSystem& files, std::string path) : files_(files), path_(std::move(path)) {}
  io::Source& open() override;
  std::optional<std::uint64_t> size() const override { return size_; }
  void close() override { opened_ = {}; }

 private:
  io::FileSystem& files_;
  std::string path_;
  io::FileSystem::Opened opened_;
  std::optional<std::uint64_t> size_;
};

// A BizHawk movie converted by front::convertMovie with the ROMs. With `threads`, on a thread of
// its own into a pipe the reader reads from, so the FM2 is never held whole; without (a web
// page's module has no threads), into memory first. The first conversion's warnings (the
// ROM's, the movie's) are appended to `warnings`.
class ConvertingFeed final : public MovieFeed {
 public:
  ConvertingFeed(io::FileSystem& files, zip::InflateChoice inflate, bool threads,
                 std::string path, std::vector<front::Rom>& roms, std::string& warnings)
      : files_(files), inflate_(inflate), threads_(threads), path_(std::move(path)),
        roms_(roms), warnings_(warnings) {}
  ~ConvertingFeed() override { stop(); }
  ConvertingFeed(const ConvertingFeed&) = delete;
  ConvertingFeed& operator=(const ConvertingFeed&) = delete;

  io::Source& open() override;
  void close() override;

 private:
  void stop();
  void convert(io::Sink& output, io::Sink& console);

  io::FileSystem& files_;
  zip::InflateChoice inflate_;
  bool threads_;
  std::string path_;
  std::vector<front::Rom>& roms_;
  std::string& warnings_;
  io::FileSystem::Opened opened_;
  std::unique_ptr<MoviePipe> pipe_;
  std::thread thread_;
  front::Converted converted_;
  bool convertedOnce_ = false;
  std::string whole_;                        // the FM2, converted without threads
  std::unique_ptr<io::MemoryFile> wholeText_;
};

}  // namespace reelwright::sync
