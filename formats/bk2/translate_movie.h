// The translation of a BK2 movie into an FM2 movie, once readMovie has read all but its frames.
#pragma once

#include "formats/bk2/bk2_movie.h"
#include "formats/conversion.h"
#include "formats/outcome.h"
#include "io/block_shape.h"
#include "io/byte_stream.h"
#include "zip/zip_archive.h"

namespace reelwright::bk2 {

// Writes the FM2 of `movie` to `output`: its header lines in FCEUX's order, its comments and
// subtitles, then one frame line for each frame line of its input log (its lines ended by CR
// LF, LF or CR alone), inflated from `archive` block by block as it is converted. Returns
// formats::End::written; frameLineTooShort or logKeyChanged (the lines before written); logDamaged
// when the log turns out damaged part way, also where it ended in one of those two; readFailed,
// writeFailed, or notEnoughMemory; after any but the first the output is incomplete. A gamepad that
// presses buttons on an unplugged port is reported to `warn` once. The output is the caller's to
// close. `shape` as for a BKM movie.
[[nodiscard]] formats::Outcome translateMovie(zip::ZipArchive& archive, const Movie& movie,
                                              io::Sink& output, const formats::WarningHandler& warn,
                                              const formats::ConversionShape& shape = {});

}  // namespace reelwright::bk2
