/*
 * Tells whether an existing output may be overwritten by comparing its beginning with the FM2
 * first line.
 */
#include "front/output_check.h"

#include <cstdint>
#include <string_view>

#include "fm2/fm2_writer.h"

namespace reelwright::front {

std::optional<FileOutcome> checkExistingOutput(io::FileSystem& files,
                                               const std::string& outputPath) {
  const std::optional<std::uint64_t> size = files.sizeOf(outputPath);
  // No size or no bytes means there is no content to lose, so the file isn't opened.
  if (!size || *size == 0) return std::nullopt;
  // Only the bytes compared are read.
  const io::FileSystem::Opened existing = files.openToRead(outputPath);
  char start[fm2::kFm2FirstLine.size()] = {};
  const io::ReadResult got = existing.file != nullptr ? existing.file->read(start, sizeof start)
                                                      : io::ReadResult{.failed = true};
  if (got.failed) return FileOutcome::outputUnreadable;
  // A file shorter than the line gives a shorter view, which compares unequal and is refused.
  if (std::string_view(start, got.size) != fm2::kFm2FirstLine) {
    return FileOutcome::outputIsOtherFile;
  }
  return std::nullopt;
}

}  // namespace reelwright::front
