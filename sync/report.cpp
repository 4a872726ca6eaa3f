// SPDX-License-Identifier: GPL-2.0-or-later
#include "sync/report.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace reelwright::sync {
namespace {

using Json = nlohmann::ordered_json;

std::string rowAt(std::size_t row, bool pal) {
  return "row " + std::to_string(row) + " (" + rowTime(row, pal) + ")";
}

std::string formName(LagRecord::Form form) {
  return form == LagRecord::Form::json ? "LagLog.json.zst" : "LagLog";
}

// The tried setting's outcome: where it parts, or that it syncs.
std::string triedOutcome(const Tried& tried, bool pal) {
  return tried.firstDiffering ? "parts at " + rowAt(*tried.firstDiffering, pal)
                              : "in sync to the last row";
}

}  // namespace

std::string rowTime(std::size_t row, bool pal) {
  const double seconds =
      static_cast<double>(row) / (pal ? kPalRowsPerSecond : kNtscRowsPerSecond);
  // Hundredths rounded down, so that a time never reads as a row later than it is.
  const auto hundredths = static_cast<unsigned long long>(std::floor(seconds * 100.0));
  char text[48];
  // 6000 hundredths make a minute. NTSC row 10000 begins at 166.392... seconds, so 16639
  // hundredths, told as 2:46.39. Minutes run on past 59, as there is no field for hours.
  std::snprintf(text, sizeof text, "%llu:%02llu.%02llu", hundredths / 6000,
                hundredths / 100 % 60, hundredths % 100);
  return text;
}

bool LagComparison::add(std::size_t row, bool lagged) {
  // Counted before the record is looked at, so FCEUX's total also covers rows past the record's
  // end and runs with no record.
  if (lagged) ++fceuxLag_;
  // A row that was not recorded neither agrees nor differs, so it doesn't count against the run.
  if (record_ == nullptr || row >= record_->lag.size()) return true;
  if (record_->lag[row] == lagged) return true;
  ++differing_;
  // Set once; as rows come in order, it is the lowest row that differs.
  if (!firstDiffering_) firstDiffering_ = row;
  // False is for this row alone: a later row that agrees gives true again.
  return false;
}

std::string settingName(const Tried& tried) {
  // The new PPU is named alone: the RAM fields are not looked at when it is set.
  if (tried.newPpu) return "the new PPU";
  std::string name = "RAMInitOption " + std::to_string(tried.ramInitOption);
  // The seed is named only with option 3, the one it belongs to.
  if (tried.ramInitOption == 3) name += ", RAMInitSeed " + std::to_string(tried.ramInitSeed);
  return name;
}

int exitStatus(const SyncReport& report) {
  // Only the movie's own run decides: a tried setting that syncs doesn't turn 1 into 0. Without a
  // lag record the status is 0.
  return report.bizhawk && report.bizhawk->firstDiffering ? 1 : 0;
}

std::string verdict(const SyncReport& report) {
  if (!report.bizhawk) return "no lag record in the movie: FCEUX's figures only";
  if (report.bizhawk->firstDiffering) {
    return "parts from BizHawk's run at " + rowAt(*report.bizhawk->firstDiffering, report.pal);
  }
  return "in sync with BizHawk's lag record to the last row";
}

std::string reportText(const SyncReport& report) {
  std::string text;
  for (const std::string& warning : report.warnings) text += warning + "\n";
  text += "Movie: " + report.movie + "\n";
  text += "ROM: " + report.rom + "\n";
  // Example: "Rows played: 900 of 1000: FCEUX stopped before its end".
  text += "Rows played: " + std::to_string(report.rowsPlayed) + " of " +
          std::to_string(report.rows) +
          (report.reachedEnd ? ", to the movie's end\n" : ": FCEUX stopped before its end\n");
  text += "FCEUX's lag frames: " + std::to_string(report.fceuxLagFrames) + "\n";
  if (report.recordDamaged) text += "The movie's lag record can't be read.\n";
  if (const auto& bizhawk = report.bizhawk) {
    text += "BizHawk's lag frames: " + std::to_string(bizhawk->lagFrames) + " (" +
            formName(bizhawk->form) + ", " + std::to_string(bizhawk->recordRows) + " rows)\n";
    if (bizhawk->firstDiffering) {
      text += "First row that differs: " + rowAt(*bizhawk->firstDiffering, report.pal) + "\n";
      text += "Rows that differ: " + std::to_string(bizhawk->differing) + "\n";
    }
  }
  text += "Verdict: " + verdict(report) + "\n";
  if (report.triedWithoutRecord) {
    text += "Settings tried: none (--try needs a lag record to compare with)\n";
  }
  if (!report.tried.empty()) {
    text += "Settings tried:\n";
    for (const Tried& tried : report.tried) {
      text += "  " + settingName(tried) + ": " + triedOutcome(tried, report.pal) + "\n";
    }
    // Settings were tried, but none synced longer than the movie's own; the index must not be used
    // then.
    if (!report.best) {
      text += "Best: the movie's own settings (no setting tried syncs longer)\n";
    } else if (report.tried[*report.best].newPpu) {
      text += "Best: the new PPU. It is FCEUX's own setting, which no FM2 carries: switch on "
              "the new PPU in FCEUX to play the movie (no file written)\n";
    } else {
      text += "Best: " + settingName(report.tried[*report.best]) + "\n";
    }
  }
  if (report.bestWritten) text += "Written: " + *report.bestWritten + "\n";
  for (const std::string& picture : report.pictures) text += "Picture: " + picture + "\n";
  return text;
}

std::string reportJson(const SyncReport& report) {
  // The ordered form keeps keys as they are inserted, so the order of the statements below is the
  // order in the output.
  Json json;
  json["movie"] = report.movie;
  json["rom"] = report.rom;
  json["warnings"] = report.warnings;
  json["videoSystem"] = report.pal ? "PAL" : "NTSC";
  json["rows"] = report.rows;
  json["rowsPlayed"] = report.rowsPlayed;
  json["reachedEnd"] = report.reachedEnd;
  json["fceuxLagFrames"] = report.fceuxLagFrames;
  json["lagRecordDamaged"] = report.recordDamaged;
  if (const auto& bizhawk = report.bizhawk) {
    Json side;
    side["record"] = formName(bizhawk->form);
    side["recordRows"] = bizhawk->recordRows;
    side["lagFrames"] = bizhawk->lagFrames;
    // Both branches are made Json because the conditional needs one type. Null says that no row
    // differs, which the number 0 could not, being the first row.
    side["firstDifferingRow"] =
        bizhawk->firstDiffering ? Json(*bizhawk->firstDiffering) : Json(nullptr);
    side["firstDifferingTime"] = bizhawk->firstDiffering
                                     ? Json(rowTime(*bizhawk->firstDiffering, report.pal))
                                     : Json(nullptr);
    side["differingRows"] = bizhawk->differing;
    json["bizhawk"] = side;
  } else {
    // Written as null, so the key is there with or without a record.
    json["bizhawk"] = nullptr;
  }
  json["verdict"] = verdict(report);
  json["exitStatus"] = exitStatus(report);
  // Both keys are left out when no setting was to be tried. With --try but no record to compare
  // with, "tried" is an empty array and "best" is null.
  if (report.triedWithoutRecord || !report.tried.empty()) {
    Json tries = Json::array();
    for (const Tried& tried : report.tried) {
      tries.push_back({{"setting", settingName(tried)},
                       {"firstDifferingRow", tried.firstDiffering ? Json(*tried.firstDiffering)
                                                                  : Json(nullptr)}});
    }
    json["tried"] = tries;
    json["best"] = report.best ? Json(settingName(report.tried[*report.best])) : Json(nullptr);
  }
  json["written"] = report.bestWritten ? Json(*report.bestWritten) : Json(nullptr);
  json["pictures"] = report.pictures;
  // Paths may hold bytes that are not UTF-8. The default handler would throw on them; this one
  // puts the replacement character in their place.
  return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string failureJson(const std::string& message) {
  Json json;
  json["error"] = message;
  // exitStatus() gives only 0 or 1; 2 marks a check that could not be made, as the usage text
  // says.
  json["exitStatus"] = 2;
  return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace reelwright::sync
