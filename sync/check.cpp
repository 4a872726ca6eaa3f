// SPDX-License-Identifier: GPL-2.0-or-later
#include "sync/check.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fm2/fm2_writer.h"
#include "front/convert_movie.h"
#include "front/messages.h"
#include "front/outcome.h"
#include "front/output_check.h"
#include "front/rom_choice.h"
#include "io/byte_stream.h"
#include "io/file_system.h"
#include "rom/rom_file.h"
#include "sync/fceux/core.h"
#include "sync/header_fields.h"
#include "sync/lag_record.h"
#include "sync/movie_feed.h"
#include "sync/movie_pipe.h"
#include "sync/movie_text.h"
#include "sync/png_file.h"
#include "sync/report.h"
#include "zip/zip_archive.h"

namespace reelwright::sync {
namespace {

// The progress line on standard error while a movie plays at a terminal.
class Progress {
 public:
  explicit Progress(bool shown) : shown_(shown) {}
  void start(std::string label, std::size_t rows) {
    label_ = std::move(label);
    rows_ = rows;
    // last_ starts at the same moment as started_, so a play that ends within 250 milliseconds
    // draws no line at all.
    started_ = last_ = std::chrono::steady_clock::now();
  }
  void row(std::size_t played) {
    // The clock is read once in a few hundred rows: a row takes a few microseconds.
    if (!shown_ || played % 256 != 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < std::chrono::milliseconds(250)) return;
    last_ = now;
    const double seconds = std::chrono::duration<double>(now - started_).count();
    char line[160];
    // The carriage return redraws the line in place, and the trailing spaces cover what a slightly
    // longer line left behind. snprintf cuts a label too long for the buffer. The rate is the
    // average since start, not that of the last interval.
    std::snprintf(line, sizeof line, "\r%s: row %zu of %zu, %.0f rows a second   ",
                  label_.c_str(), played, rows_, seconds > 0 ? static_cast<double>(played) / seconds : 0.0);
    std::fputs(line, stderr);
    std::fflush(stderr);
    drawn_ = true;
  }
  void clear() {
    // play calls this after its loop whether or not a line was shown; without the test the blanks
    // would go to standard error even when progress is off.
    if (!drawn_) return;
    std::fputs("\r                                                                              \r",
               stderr);
    std::fflush(stderr);
    drawn_ = false;
  }

 private:
  bool shown_;
  bool drawn_ = false;
  std::string label_;
  std::size_t rows_ = 0;
  std::chrono::steady_clock::time_point started_, last_;
};

// The PNG files of --pictures: the last frame and, where the run parts, the frames of the
// first differing row and the rows either side.
class Pictures {
 public:
  Pictures(io::FileSystem& files, std::string folder) : files_(files), folder_(std::move(folder)) {}

  // Called after each row is played.
  void row(const FceuxCore& core, std::size_t row, bool differs) {
    // This comes before the block that sets firstDiffering_, and writes the row after the first
    // differing one. If row 10 parts first, its own call writes rows 9 and 10, and the next call
    // writes row 11.
    if (firstDiffering_ && row == *firstDiffering_ + 1) write(core, core.screen(), row, "row");
    if (differs && !firstDiffering_) {
      firstDiffering_ = row;
      // When row 0 differs there is no earlier frame, and previous_ is still empty.
      if (row > 0) write(core, previous_.data(), row - 1, "row");
      write(core, core.screen(), row, "row");
    }
    // The frame before the first differing row is kept until that row is known.
    if (!firstDiffering_) {
      previous_.assign(core.screen(), core.screen() + FceuxCore::kWidth * FceuxCore::kHeight);
    }
  }
  void last(const FceuxCore& core, std::size_t rowsPlayed) {
    // Rows are numbered from 0, so the last of 500 played is named last-row-499.
    if (rowsPlayed > 0) write(core, core.screen(), rowsPlayed - 1, "last-row");
  }
  const std::vector<std::string>& written() const { return written_; }
  const std::vector<std::string>& problems() const { return problems_; }

 private:
  void write(const FceuxCore& core, const std::uint8_t* pixels, std::size_t row,
             const char* name) {
    const std::string path = folder_ + "/" + name + "-" + std::to_string(row) + ".png";
    // A file of that name that is not a picture is kept as it is.
    if (const auto size = files_.sizeOf(path); size && *size > 0) {
      const io::FileSystem::Opened existing = files_.openToRead(path);
      char start[8] = {};
      const io::ReadResult got = existing.file != nullptr ? existing.file->read(start, 8)
                                                          : io::ReadResult{.failed = true};
      if (got.size != 8 || std::memcmp(start, "\x89PNG\r\n\x1a\n", 8) != 0) {
        problems_.push_back("Error: " + path + " exists and is not a PNG file: not written.");
        return;
      }
    }
    const auto file = files_.openToWrite(path);
    // The file counts as written once close succeeds too. A failure is noted as a problem and the
    // check goes on, as check passes the problems on as warnings.
    if (file == nullptr ||
        !writePng(*file, pixels, FceuxCore::kWidth, FceuxCore::kHeight, core.palette()) ||
        !file->close()) {
      problems_.push_back("Error: Can't write " + path + ".");
      return;
    }
    written_.push_back(path);
  }

  io::FileSystem& files_;
  std::string folder_;
  std::vector<std::uint8_t> previous_;
  // Set once, at the first row that differs; from then on previous_ is no longer refreshed.
  std::optional<std::size_t> firstDiffering_;
  std::vector<std::string> written_;
  std::vector<std::string> problems_;
};

// One play of the movie from power-on.
struct Played {
  MovieHeader header;
  std::size_t rows = 0;
  std::size_t rowsPlayed = 0;
  // False when the play was stopped at a difference before the last row, or when the core stopped
  // playing early.
  bool reachedEnd = false;
  LagComparison comparison{nullptr};
};

// Plays the movie once, with `fields` put into its header and `settings` given to the core. The
// order matters: the header is read before the movie is started, both from the same text, and the
// feed stays open until startMovie has returned. Failures to read or start are thrown as
// CheckFailed, after the feed is closed.
Played play(FceuxCore& core, MovieFeed& feed, const HeaderFields::Fields& fields,
            const CoreSettings& settings, const LagRecord* record, bool stopAtDifference,
            Pictures* pictures, Progress& progress, const std::string& label) {
  io::Source& source = feed.open();
  HeaderFields changed(source, fields);
  // Setting fields can change the text's length, so the feed's size is passed on just for an
  // unchanged movie.
  MovieText text(fields.empty() ? source : changed,
                 fields.empty() ? feed.size() : std::nullopt);
  Played played;
  const std::optional<MovieHeader> header = core.readHeader(text);
  if (!header) {
    feed.close();
    throw CheckFailed{"Error: FCEUX can't read the file as a movie.\n"};
  }
  played.header = *header;
  const bool started = core.startMovie(text, settings);
  // The rows are played from the core's own record, so the movie's file is not held open during a
  // long play. Closing before the test below also covers a failed start.
  feed.close();
  if (!started) throw CheckFailed{"Error: FCEUX did not start playing the movie.\n"};
  played.rows = core.rows();
  if (played.rows == 0) throw CheckFailed{"Error: The movie has no input rows to play.\n"};
  played.comparison = LagComparison(record);
  progress.start(label, played.rows);
  while (core.playing()) {
    // Taken before playRow, which moves the count on: this is the index of the row about to be
    // played.
    const std::size_t row = core.rowsPlayed();
    const bool same = played.comparison.add(row, core.playRow());
    if (pictures != nullptr) pictures->row(core, row, !same);
    progress.row(row + 1);
    // The differing row has been played and compared by now, so the comparison knows it and
    // rowsPlayed includes it.
    if (!same && stopAtDifference) break;
  }
  progress.clear();
  played.rowsPlayed = core.rowsPlayed();
  played.reachedEnd = played.rowsPlayed == played.rows;
  if (pictures != nullptr) pictures->last(core, played.rowsPlayed);
  return played;
}

// The settings --try plays with, but those the movie has itself.
std::vector<Tried> settingsToTry(const MovieHeader& own) {
  std::vector<Tried> settings;
  Tried newPpu;
  // ramInitOption is left as it is, so this try keeps the RAM settings of the movie's own header.
  newPpu.newPpu = true;
  settings.push_back(newPpu);
  for (int option = 1; option <= 3; ++option) {
    // Just option 3 uses a seed, so options 1 and 2 are tried once and option 3 with seeds 1 to 8.
    // With the new PPU that makes eleven tries, or ten when the movie has one of these RAM
    // settings itself.
    for (std::uint32_t seed = 1; seed <= (option == 3 ? 8U : 1U); ++seed) {
      Tried tried;
      tried.ramInitOption = option;
      tried.ramInitSeed = option == 3 ? seed : 0;
      const bool movies = own.ramInitOption == option && (option != 3 || own.ramInitSeed == seed);
      if (!movies) settings.push_back(tried);
    }
  }
  return settings;
}

HeaderFields::Fields fieldsOf(const Tried& tried) {
  // The new PPU is no field of the movie's header: play takes it through CoreSettings instead. No
  // fields means the movie's text is played unchanged.
  if (tried.newPpu || tried.ramInitOption == 0) return {};
  HeaderFields::Fields fields = {{"RAMInitOption", std::to_string(tried.ramInitOption)}};
  if (tried.ramInitOption == 3) fields.emplace_back("RAMInitSeed", std::to_string(tried.ramInitSeed));
  return fields;
}

// Whether `a` syncs longer than `b` (none: to the last row).
bool longer(const std::optional<std::size_t>& a, const std::optional<std::size_t>& b) {
  // Nothing beats a run that never parts. Equal rows don't count as longer either, so the earlier
  // of two equal settings is kept.
  if (!b) return false;
  return !a || *a > *b;
}

// Writes the movie's FM2 with `fields` set into `path`, under reelwright's rules for an output.
void writeBest(CheckContext& run, MovieFeed& feed, const std::string& moviePath,
               const std::string& path, const HeaderFields::Fields& fields) {
  // Both tests come before the output is opened for writing, so a refused path, such as that of
  // the movie being read, is left untouched.
  std::optional<front::FileOutcome> refused =
      run.files.sameFile(moviePath, path) ? front::FileOutcome::outputIsInput
                                          : front::checkExistingOutput(run.files, path);
  if (refused) throw CheckFailed{messageOf(*refused)};
  const auto output = run.files.openToWrite(path);
  if (output == nullptr) throw CheckFailed{messageOf(front::FileOutcome::cantOpenOutput)};
  HeaderFields changed(feed.open(), fields);
  std::vector<char> piece(std::size_t{64} << 10);
  bool written = true;
  for (;;) {
    const io::ReadResult got = changed.read(piece.data(), piece.size());
    if (got.failed) {
      written = false;
      break;
    }
    // The piece is written before the end is tested, as the last read can bring both bytes and the
    // end. A failed write ends the loop below.
    if (!output->write(piece.data(), got.size)) written = false;
    if (got.ended || got.size < piece.size() || !written) break;
  }
  feed.close();
  // close is called first, so the output is closed even after a failed read or write, and an error
  // that shows up at closing is reported as well.
  if (!output->close() || !written) throw CheckFailed{"Error: Can't write " + path + ".\n"};
}

SyncReport check(CheckContext& run, const CheckOptions& options) {
  SyncReport report;
  report.movie = options.moviePath;
  report.rom = options.romPath;
  // Tested before any file is read, so a wrong combination of options fails at once.
  if (options.writeBest && !options.tryOthers) {
    throw CheckFailed{"Error: --write-best needs --try.\n"};
  }
  // The ROM, read as reelwright reads it: for the converter's checksum, and its image for FCEUX.
  std::vector<front::Rom> roms;
  if (const auto refused = front::readRomFile(run.files, options.romPath, run.inflate, roms)) {
    throw CheckFailed{std::string(front::kRomFileLabel) + options.romPath + "\n" +
                      messageOf(*refused)};
  }
  std::string image;
  {
    // The block closes the ROM file as soon as its image is in memory. The core is given the image
    // and a fixed name, not the user's path.
    const io::FileSystem::Opened file = run.files.openToRead(options.romPath);
    const rom::RomError read = file.file != nullptr
                                   ? rom::readRomImage(*file.file, image, run.inflate)
                                   : rom::RomError::readFailed;
    if (read != rom::RomError::none) throw CheckFailed{messageOf(front::romRefused(read))};
  }
  FceuxCore core;
  if (!core.started()) throw CheckFailed{"Error: FCEUX's core could not start.\n"};
  if (!core.loadRom("rom.nes", image)) {
    std::string message = "Error: FCEUX can't load the ROM.\n";
    // Puts "FCEUX: " before each line of the core's errors. A last line without a newline gives
    // npos, which takes the rest and empties the string, ending the loop.
    for (std::string errors = core.takeErrors(); !errors.empty();) {
      const std::size_t end = errors.find('\n');
      message += "FCEUX: " + errors.substr(0, end) + "\n";
      errors.erase(0, end == std::string::npos ? errors.size() : end + 1);
    }
    throw CheckFailed{message};
  }

  // The movie: an FM2 by its first line, else a BizHawk movie to convert. A BK2 or a TAStudio
  // project (a zip archive) may hold TAStudio's lag record.
  LagRecord record;
  LagRecordRead recordRead = LagRecordRead::absent;
  bool fm2 = false;
  {
    io::FileSystem::Opened file;
    // A directory is not opened here, so `file` stays empty and it is refused as an input that
    // can't be opened.
    if (run.files.kindOf(options.moviePath) != io::FileSystem::Kind::directory) {
      file = run.files.openToRead(options.moviePath);
    }
    if (file.file == nullptr) throw CheckFailed{messageOf(front::FileOutcome::cantOpenInput)};
    char start[9] = {};
    const io::ReadResult got = file.file->read(start, sizeof start);
    const std::string_view first(start, got.size);
    // The view is as long as what was read, so a file shorter than the first line compares unequal
    // and is taken for a movie to convert.
    fm2 = first == fm2::kFm2FirstLine;
    if (file.regularFile && zip::beginsAsZip(first)) {
      zip::ZipArchive archive(*file.file, run.inflate);
      // An archive that can't be opened leaves recordRead at absent: the movie still goes to the
      // converter, with no record to compare.
      if (archive.error() == zip::ZipError::none) recordRead = readLagRecord(archive, record);
    }
  }
  std::string warnings;
  std::unique_ptr<MovieFeed> feed;
  if (fm2) {
    feed = std::make_unique<FileFeed>(run.files, options.moviePath);
  } else {
    feed = std::make_unique<ConvertingFeed>(run.files, run.inflate, run.threads, options.moviePath,
                                            roms, warnings);
  }
  // A damaged record is reported but not compared with, so --try has nothing to go by then, just
  // as when there is none.
  const LagRecord* compared = recordRead == LagRecordRead::found ? &record : nullptr;
  report.recordDamaged = recordRead == LagRecordRead::damaged;

  std::optional<Pictures> pictures;
  if (options.pictures) pictures.emplace(run.files, *options.pictures);
  Progress progress(options.progress);
  // The movie's own settings are played to the end even after a difference, as the report gives
  // the number of differing rows and not just the first.
  const Played own = play(core, *feed, {}, {}, compared, false, pictures ? &*pictures : nullptr,
                          progress, "Playing");
  // The converter's warnings are split up after the first play, once the feed has been opened, and
  // before --try opens the same feed again.
  for (std::string_view lines = warnings; !lines.empty();) {
    const std::size_t end = lines.find('\n');
    report.warnings.emplace_back(lines.substr(0, end));
    lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
  }
  // An FM2 that names no ROM gives no warning. For other movies the ROM went to the converter,
  // whose warnings were taken above.
  if (fm2 && own.header.namesRom && !own.header.namesThisRom) {
    std::string warning;
    TextSink sink(warning);
    front::printWarning(sink, front::RomWarning::notTheMovies);
    if (!warning.empty() && warning.back() == '\n') warning.pop_back();
    report.warnings.push_back(warning);
  }
  report.pal = own.header.pal;
  report.rows = own.rows;
  report.rowsPlayed = own.rowsPlayed;
  report.reachedEnd = own.reachedEnd;
  report.fceuxLagFrames = own.comparison.fceuxLagFrames();
  if (compared != nullptr) {
    SyncReport::BizHawk bizhawk{.form = record.form,
                                .recordRows = record.lag.size(),
                                .firstDiffering = own.comparison.firstDiffering(),
                                .differing = own.comparison.differing()};
    for (const bool lag : record.lag) bizhawk.lagFrames += lag ? 1 : 0;
    report.bizhawk = bizhawk;
  }
  if (pictures) {
    report.pictures = pictures->written();
    for (const std::string& problem : pictures->problems()) report.warnings.push_back(problem);
  }

  if (options.tryOthers && compared == nullptr) report.triedWithoutRecord = true;
  if (options.tryOthers && compared != nullptr) {
    // Each setting is played until it parts: only its first differing row is told.
    std::optional<std::size_t> bestRow = own.comparison.firstDiffering();
    for (Tried tried : settingsToTry(own.header)) {
      const Played other = play(core, *feed, fieldsOf(tried), {.newPpu = tried.newPpu}, compared,
                                true, nullptr, progress, "Trying " + settingName(tried));
      tried.firstDiffering = other.comparison.firstDiffering();
      report.tried.push_back(tried);
      if (longer(tried.firstDiffering, bestRow)) {
        bestRow = tried.firstDiffering;
        // An index into report.tried, right because the setting was added just above.
        report.best = report.tried.size() - 1;
      }
    }
    // A best setting that is the new PPU can't be put into the movie's header, so no file is
    // written and bestWritten stays unset.
    if (options.writeBest && report.best && !report.tried[*report.best].newPpu) {
      writeBest(run, *feed, options.moviePath, *options.writeBest,
                fieldsOf(report.tried[*report.best]));
      // Reached just when the file was written, as writeBest throws on failure.
      report.bestWritten = *options.writeBest;
    }
  }
  return report;
}

}  // namespace

int runCheck(CheckContext& context, const CheckOptions& options) {
  std::string out;
  // Changed after the report's text has been made, so a failure at any step before that leaves
  // kCouldNotCheck as the result.
  int status = kCouldNotCheck;
  try {
    const SyncReport report = check(context, options);
    out = options.json ? reportJson(report) : reportText(report);
    status = exitStatus(report);
  } catch (const CheckFailed& failed) {
    std::string message = failed.message;
    // Messages may end in a newline or not. It is taken off for the JSON form and one is put back
    // for text, so both come out alike.
    if (!message.empty() && message.back() == '\n') message.pop_back();
    out = options.json ? failureJson(message) : message + "\n";
  } catch (const std::bad_alloc&) {
    const std::string message = "Error: Not enough memory to check the movie.";
    out = options.json ? failureJson(message) : message + "\n";
  }
  io::writeText(context.console, out);
  return status;
}

}  // namespace reelwright::sync
