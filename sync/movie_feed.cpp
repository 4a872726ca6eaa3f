// SPDX-License-Identifier: GPL-2.0-or-later
#include "sync/movie_feed.h"

#include "front/convert_movie.h"
#include "front/messages.h"

namespace reelwright::sync {
namespace {

// The pipe as the converter's output.
class PipeOutput final : public front::Output {
 public:
  explicit PipeOutput(MoviePipe& pipe) : pipe_(pipe) {}
  io::Sink* open() override { return &pipe_; }
  bool close() override { return true; }

 private:
  MoviePipe& pipe_;
};

}  // namespace

std::string messageOf(const front::Converted& converted) {
  std::string text;
  TextSink sink(text);
  front::printMessage(sink, converted);
  if (!text.empty() && text.back() != '\n') text += '\n';
  return text;
}

std::string messageOf(front::FileOutcome outcome) {
  front::Converted converted;
  converted.file = outcome;
  return messageOf(converted);
}

io::Source& FileFeed::open() {
  opened_ = files_.openToRead(path_);
  if (opened_.file == nullptr) throw CheckFailed{messageOf(front::FileOutcome::cantOpenInput)};
  size_ = opened_.regularFile ? std::optional(opened_.file->size()) : std::nullopt;
  return *opened_.file;
}

io::Source& ConvertingFeed::open() {
  stop();
  opened_ = run_.files.openToRead(path_);
  if (opened_.file == nullptr) throw CheckFailed{messageOf(front::FileOutcome::cantOpenInput)};
  pipe_ = std::make_unique<MoviePipe>();
  converted_ = {};
  // The warnings of the first conversion are the movie's; later ones say the same again.
  const bool first = !convertedOnce_;
  convertedOnce_ = true;
  thread_ = std::thread([this, first] {
    std::string unused;
    TextSink console(first ? warnings_ : unused);
    PipeOutput output(*pipe_);
    front::OpenedMovie movie{
        .file = *opened_.file, .path = path_, .regularFile = opened_.regularFile};
    if (movie.regularFile) movie.size = opened_.file->size();
    converted_ = front::converting([&](front::Converted& converted) {
      front::convertMovie(movie, roms_,
                          {.console = console, .echoRomPath = [](const std::string&) {}},
                          output,
                          {.shape = {{.threaded = movie.regularFile}, true},
                           .inflate = run_.inflate},
                          converted);
    });
    pipe_->finish();
  });
  return *pipe_;
}

void ConvertingFeed::close() {
  stop();
  if (!converted_.written()) throw CheckFailed{messageOf(converted_)};
}

void ConvertingFeed::stop() {
  // A reader that stops before the end lets the converter's writes fail instead of waiting.
  if (pipe_) pipe_->abandon();
  if (thread_.joinable()) thread_.join();
  opened_ = {};
}

}  // namespace reelwright::sync
