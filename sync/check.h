// One check of reelwright-sync: the movie played in FCEUX's core with the ROM, compared row by
// row with BizHawk's lag record, and told.
//
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <optional>
#include <string>

#include "io/byte_stream.h"
#include "io/file_system.h"
#include "zip/inflate.h"

namespace reelwright::sync {

// What a check works with: where its report goes, the files its paths name, the inflate engine
// of every stream, and whether it may start threads (a web page's module can't).
struct CheckContext {
  io::Sink& console;
  io::FileSystem& files;
  zip::InflateChoice inflate = zip::InflateChoice::bySize;
  bool threads = true;
};

struct CheckOptions {
  std::string romPath;
  std::string moviePath;         // an FM2, or a BizHawk movie converted as reelwright does
  bool json = false;             // the report as one JSON object
  bool tryOthers = false;        // --try: FCEUX's other settings that can matter
  std::optional<std::string> writeBest;  // --write-best: the FM2 with the best of them
  std::optional<std::string> pictures;   // --pictures: the folder of the PNG files, made already
  bool progress = false;         // a progress line on standard error while it plays
};

// Exit statuses.
inline constexpr int kInSync = 0;        // in sync, or nothing to compare with
inline constexpr int kParts = 1;         // FCEUX's run parts from BizHawk's
inline constexpr int kCouldNotCheck = 2;

// Makes the check and writes its report (or why it could not be made) to the context's console;
// returns the exit status.
int runCheck(CheckContext& context, const CheckOptions& options);

}  // namespace reelwright::sync
