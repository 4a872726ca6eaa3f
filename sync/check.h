// One check of reelwright-sync: the movie played in FCEUX's core with the ROM, compared row by
// row with BizHawk's lag record, and told.
//
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <optional>
#include <string>

#include "app/run.h"

namespace reelwright::sync {

struct CheckOptions {
  std::string romPath;
  std::string moviePath;         // an FM2, or a BizHawk movie converted as reelwright does
  bool json = false;             // the report as one JSON object
  bool tryOthers = false;        // --try: FCEUX's other settings that can matter
  std::optional<std::string> writeBest;  // --write-best: the FM2 with the best of them
  std::optional<std::string> pictures;   // --pictures: the folder of the PNG files
  bool progress = false;         // a progress line on standard error while it plays
};

// Exit statuses.
inline constexpr int kInSync = 0;        // in sync, or nothing to compare with
inline constexpr int kParts = 1;         // FCEUX's run parts from BizHawk's
inline constexpr int kCouldNotCheck = 2;

// Makes the check and prints its report (or why it could not be made) to the run's console;
// returns the exit status.
int runCheck(app::Run& run, const CheckOptions& options);

}  // namespace reelwright::sync
