// SPDX-License-Identifier: GPL-2.0-or-later
#include "sync/report.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace reelwright::sync {
namespace {

TEST(Report, RowTimes) {
  // The PAL rows need a rate slightly over 50: at exactly 50 rows a second, row 50 would be
  // 0:01.00 and row 3001 would be 1:00.02. Minutes run on past 59 instead of turning into hours.
  const struct {
    std::size_t row;
    bool pal;
    const char* time;
  } cases[] = {
      {0, false, "0:00.00"},
      {1, false, "0:00.01"},       // 16.6 ms
      {60, false, "0:00.99"},      // just under a second at 60.0988 rows a second
      {61, false, "0:01.01"},
      {3606, false, "1:00.00"},    // 60.0018 s: the hundredths are cut, not rounded
      {216356, false, "60:00.00"}, // an hour
      {50, true, "0:00.99"},
      {3001, true, "1:00.01"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.row);
    EXPECT_EQ(rowTime(test.row, test.pal), test.time);
  }
}

TEST(Report, ComparisonCountsAndFirstRow) {
  LagRecord record;
  record.lag = {false, true, true, false, false};
  LagComparison comparison(&record);
  const bool fceux[] = {false, true, false, false, true, true, true};  // 2 rows past the record
  // Row 2 is lag only in the record and row 4 only in FCEUX, which makes the two differences.
  // FCEUX's own count takes in the rows past the record too: 1, 4, 5 and 6.
  for (std::size_t row = 0; row < std::size(fceux); ++row) comparison.add(row, fceux[row]);
  EXPECT_EQ(comparison.fceuxLagFrames(), 4U);
  EXPECT_EQ(comparison.firstDiffering(), std::optional<std::size_t>(2));
  EXPECT_EQ(comparison.differing(), 2U);  // rows 2 and 4; 5 and 6 are not in the record

  // Without a record there is nothing to differ from, so add() answers true for a lag row, yet the
  // row is still counted.
  LagComparison alone(nullptr);
  EXPECT_TRUE(alone.add(0, true));
  EXPECT_FALSE(alone.compared());
  EXPECT_EQ(alone.fceuxLagFrames(), 1U);
}

TEST(Report, VerdictsAndStatuses) {
  SyncReport report;
  report.rows = report.rowsPlayed = 100;
  report.reachedEnd = true;
  EXPECT_EQ(verdict(report), "no lag record in the movie: FCEUX's figures only");
  EXPECT_EQ(exitStatus(report), 0);
  // A BizHawk part with no first differing row means agreement; its presence alone changes the
  // verdict, while the status stays 0.
  report.bizhawk = SyncReport::BizHawk{};
  report.bizhawk->recordRows = 100;
  EXPECT_EQ(verdict(report), "in sync with BizHawk's lag record to the last row");
  EXPECT_EQ(exitStatus(report), 0);
  // This row lies past the 100 set above: the verdict quotes it as given, with its time from the
  // same rule as rowTime.
  report.bizhawk->firstDiffering = 3606;
  report.bizhawk->differing = 7;
  EXPECT_EQ(verdict(report), "parts from BizHawk's run at row 3606 (1:00.00)");
  EXPECT_EQ(exitStatus(report), 1);
  EXPECT_NE(reportText(report).find("Rows that differ: 7\n"), std::string::npos);

  // The JSON says the same, and survives a path that is not UTF-8.
  report.movie = "run\xFF.bk2";
  // The byte FF never occurs in UTF-8, and nlohmann's dump throws on it by default, as does its
  // parser, so the report has to replace or escape it.
  const auto json = nlohmann::json::parse(reportJson(report));
  EXPECT_EQ(json["verdict"], verdict(report));
  EXPECT_EQ(json["exitStatus"], 1);
  EXPECT_EQ(json["bizhawk"]["firstDifferingRow"], 3606);
  EXPECT_EQ(json["bizhawk"]["firstDifferingTime"], "1:00.00");
  EXPECT_EQ(json["bizhawk"]["differingRows"], 7);
  // A check that failed has status 2, apart from the 1 of a movie that differs.
  EXPECT_EQ(nlohmann::json::parse(failureJson("Error: x"))["exitStatus"], 2);
}

}  // namespace
}  // namespace reelwright::sync
