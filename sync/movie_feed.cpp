// SPDX-License-Identifier: GPL-2.0-or-later
#include "sync/movie_feed.h"

#include "front/convert_movie.h"
#include "front/messages.h"

namespace reelwright::sync {
namespace {

// The pipe, or the string, as the converter's output.
class PipeOutput final : public front::Output {
 public:
  explicit PipeOutput(io::Sink& into) : into_(into) {}
  io::Sink* open() override { return &into_; }
  // Nothing to close here: the pipe's end is marked by finish() once the whole conversion has
  // returned.
  bool close() override { return true; }

 private:
  io::Sink& into_;
};

}  // namespace

std::string messageOf(const front::Converted& converted) {
  std::string text;
  TextSink sink(text);
  front::printMessage(sink, converted);
  // Text without a line end gets one; empty text stays empty.
  if (!text.empty() && text.back() != '\n') text += '\n';
  return text;
}

std::string messageOf(front::FileOutcome outcome) {
  // Wrapped in an otherwise default Converted, so that both overloads get their text from
  // front::printMessage.
  front::Converted converted;
  converted.file = outcome;
  return messageOf(converted);
}

io::Source& FileFeed::open() {
  opened_ = files_.openToRead(path_);
  if (opened_.file == nullptr) throw CheckFailed{messageOf(front::FileOutcome::cantOpenInput)};
  // Only a regular file gives its size ahead; for others size() stays empty.
  size_ = opened_.regularFile ? std::optional(opened_.file->size()) : std::nullopt;
  return *opened_.file;
}

void ConvertingFeed::convert(io::Sink& output, io::Sink& console) {
  PipeOutput into(output);
  // Needs opened_.file to be set: open() throws on null before it calls this.
  front::OpenedMovie movie{.file = *opened_.file, .path = path_, .regularFile = opened_.regularFile};
  if (movie.regularFile) movie.size = opened_.file->size();
  converted_ = front::converting([&](front::Converted& converted) {
    front::convertMovie(movie, roms_,
                        {.console = console, .echoRomPath = [](const std::string&) {}}, into,
                        {.shape = {{.threaded = threads_ && movie.regularFile}, true},
                         .inflate = inflate_},
                        converted);
  });
}

io::Source& ConvertingFeed::open() {
  // The last play's thread uses opened_, converted_ and the pipe, so it must be joined before they
  // are replaced.
  stop();
  opened_ = files_.openToRead(path_);
  if (opened_.file == nullptr) throw CheckFailed{messageOf(front::FileOutcome::cantOpenInput)};
  converted_ = {};
  // The warnings of the first conversion are the movie's; later ones say the same again.
  const bool first = !convertedOnce_;
  convertedOnce_ = true;
  if (!threads_) {
    std::string unused;
    TextSink console(first ? warnings_ : unused);
    whole_.clear();
    TextSink output(whole_);
    convert(output, console);
    wholeText_ = std::make_unique<io::MemoryFile>(whole_);
    return *wholeText_;
  }
  // A new pipe for each play, because a MoviePipe's finished and abandoned marks are never taken
  // back.
  pipe_ = std::make_unique<MoviePipe>();
  // `first` is captured by value, as the thread outlives this call.
  thread_ = std::thread([this, first] {
    std::string unused;
    TextSink console(first ? warnings_ : unused);
    convert(*pipe_, console);
    // Called after a failed conversion too: without it the reader would wait for ever. The failure
    // itself is reported by close().
    pipe_->finish();
  });
  return *pipe_;
}

void ConvertingFeed::close() {
  // Joins the thread first, so converted_ is complete and no longer being written when it is
  // looked at.
  stop();
  if (!converted_.written()) throw CheckFailed{messageOf(converted_)};
}

void ConvertingFeed::stop() {
  // A reader that stops before the end lets the converter's writes fail instead of waiting.
  if (pipe_) pipe_->abandon();
  // Not joinable when no thread was started or it was joined before, so stop() can be called again
  // by open(), close() and the destructor.
  if (thread_.joinable()) thread_.join();
  // Only after the join, since the conversion reads from this file.
  opened_ = {};
  wholeText_.reset();
}

}  // namespace reelwright::sync
