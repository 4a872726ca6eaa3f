// TAStudio's record of lag in a project (.tasproj): which input rows were lag frames in
// BizHawk's run. Two forms: "LagLog", BizHawk 1.x's bytes, and "LagLog.json.zst", BizHawk
// 2.x's zstd frame of JSON.
//
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "io/byte_stream.h"
#include "zip/zip_archive.h"

namespace reelwright::sync {

struct LagRecord {
  enum class Form { bytes, json };
  Form form = Form::bytes;
  // Row i (counted from 0) was a lag frame in BizHawk's run: lag[i]. Rows past its end were not
  // recorded.
  std::vector<bool> lag;
};

// What became of reading a project's lag record.
enum class LagRecordRead {
  found,    // a record of one row or more
  noRows,   // a record that holds no row (saved before TAStudio played the movie)
  absent,   // no record in the archive (a plain BK2, or a project saved without it)
  damaged,  // the entry can't be read, or does not hold a record of either form
};

// Reads the lag record of the project `archive`, if it holds one.
LagRecordRead readLagRecord(zip::ZipArchive& archive, LagRecord& record);

// The two forms read from their bytes in order, for the tests: LagLog's, and the decompressed
// JSON of LagLog.json.zst (its first line; the second, the "was lag" record, is not read).
LagRecordRead readLagBytes(io::Source& bytes, LagRecord& record);
LagRecordRead readLagJson(io::Source& json, LagRecord& record);

}  // namespace reelwright::sync
