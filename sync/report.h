// What reelwright-sync found, and how it is told: console text, or one JSON object.
//
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sync/lag_record.h"

namespace reelwright::sync {

// The rows a second of the NES's two video systems: rows are frames.
inline constexpr double kNtscRowsPerSecond = 60.0988;
inline constexpr double kPalRowsPerSecond = 50.0070;

// When input row `row` (counted from 0) begins in the run, as m:ss.ss.
std::string rowTime(std::size_t row, bool pal);

// FCEUX's lag, row after row, against BizHawk's record of it.
class LagComparison {
 public:
  // Against `record`, or with none: FCEUX's figures only.
  explicit LagComparison(const LagRecord* record) : record_(record) {}
  // Input row `row`, played in order, was a lag frame in FCEUX (`lagged`). Returns false once
  // the row differs from the record.
  bool add(std::size_t row, bool lagged);
  bool compared() const { return record_ != nullptr; }
  std::size_t fceuxLagFrames() const { return fceuxLag_; }
  std::optional<std::size_t> firstDiffering() const { return firstDiffering_; }
  std::size_t differing() const { return differing_; }

 private:
  const LagRecord* record_;
  std::size_t fceuxLag_ = 0;
  std::size_t differing_ = 0;
  std::optional<std::size_t> firstDiffering_;
};

// One of FCEUX's settings tried with --try.
struct Tried {
  bool newPpu = false;
  int ramInitOption = 0;         // 0: the movie's own
  std::uint32_t ramInitSeed = 0;  // with RAMInitOption 3
  std::optional<std::size_t> firstDiffering;  // none: in sync to the last row of the record
};
// The name of a setting as a report gives it: "the new PPU", "RAMInitOption 1",
// "RAMInitOption 3, RAMInitSeed 5".
std::string settingName(const Tried& tried);

struct SyncReport {
  std::string movie;  // the paths as given
  std::string rom;
  std::vector<std::string> warnings;  // whole lines, as the converter prints them
  bool pal = false;
  std::size_t rows = 0;        // the movie's input rows
  std::size_t rowsPlayed = 0;  // the rows FCEUX played
  bool reachedEnd = false;     // FCEUX played the movie to its last row
  std::size_t fceuxLagFrames = 0;
  // BizHawk's side, when the movie holds a lag record of one row or more.
  struct BizHawk {
    LagRecord::Form form = LagRecord::Form::bytes;
    std::size_t recordRows = 0;
    std::size_t lagFrames = 0;
    std::optional<std::size_t> firstDiffering;
    std::size_t differing = 0;
  };
  std::optional<BizHawk> bizhawk;
  bool recordDamaged = false;  // a lag record is there but can't be read
  // --try: each setting in the order tried, and the best of them if one syncs longer than the
  // movie's own settings; triedWithoutRecord when --try was asked with nothing to compare with.
  std::vector<Tried> tried;
  std::optional<std::size_t> best;
  bool triedWithoutRecord = false;
  std::optional<std::string> bestWritten;  // the FM2 --write-best wrote
  std::vector<std::string> pictures;       // the files --pictures wrote
};

// 0: in sync, or nothing to compare with; 1: parts.
int exitStatus(const SyncReport& report);
// The verdict line's text.
std::string verdict(const SyncReport& report);
// The report as console text, lines ending in "\n".
std::string reportText(const SyncReport& report);
// The same as one JSON object, with a line end.
std::string reportJson(const SyncReport& report);
// A report of a check that could not be made: the message (without its line end) as text or as
// JSON.
std::string failureJson(const std::string& message);

}  // namespace reelwright::sync
