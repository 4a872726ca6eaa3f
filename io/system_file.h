// The system's files, read and written through its own calls, with no buffer but the caller's
// blocks. What differs between systems is the few calls of `system`, one source for POSIX and
// one for Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "io/byte_stream.h"
#include "io/file_system.h"
#include "io/input_file.h"

namespace reelwright::io {

namespace system {

// The system's path for `path`, text as a front end was given it: on Windows UTF-8, turned into
// the wide characters the system takes; elsewhere the bytes as they are.
std::filesystem::path pathOf(const std::string& path);

// How the system spells `path` when it compares names: its letter case folded where names
// ignore it (Windows, ASCII letters), else its bytes.
std::string spelling(const std::filesystem::path& path);

// A file the system opened; kNoFile when none.
using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;

// Opens `path` to read. Sets `outOfMemory` when the system had no memory to open it with.
FileHandle openToRead(const std::filesystem::path& path, bool& outOfMemory);
// Creates `path`, or empties it, to write.
FileHandle openToWrite(const std::filesystem::path& path);
// False when the system reports that bytes written could not be stored.
bool closeFile(FileHandle file);
// The size of a regular file; nothing for a pipe, a terminal or a device.
std::optional<std::uint64_t> regularFileSize(FileHandle file);
// Reads up to `size` bytes, from where the last read ended or at `offset`, retrying when
// interrupted: the bytes read, 0 at the end, or -1 when the read failed.
std::int64_t readSome(FileHandle file, char* bytes, std::size_t size);
std::int64_t readSomeAt(FileHandle file, std::uint64_t offset, char* bytes, std::size_t size);
// The next read in order starts at `offset`; false where the file can't seek.
bool seekTo(FileHandle file, std::uint64_t offset);
// Writes all `size` bytes; false when they could not all be written.
bool writeAll(FileHandle file, const char* bytes, std::size_t size);

}  // namespace system

// A file opened by path to read. A regular file is read at offsets too; a pipe, a terminal or
// a device only in order, and its size() is 0.
class SystemInputFile final : public InputFile {
 public:
  explicit SystemInputFile(const std::filesystem::path& path);
  ~SystemInputFile() override;
  SystemInputFile(const SystemInputFile&) = delete;
  SystemInputFile& operator=(const SystemInputFile&) = delete;

  bool opened() const { return file_ != system::kNoFile; }
  // When it was not opened: whether the system had no memory to open it with.
  bool outOfMemory() const { return outOfMemory_; }
  bool regularFile() const { return size_.has_value(); }

  ReadResult read(char* bytes, std::size_t size) override;
  bool seek(std::uint64_t offset) override;
  std::uint64_t size() const override { return size_.value_or(0); }
  bool readAt(std::uint64_t offset, char* bytes, std::size_t size) override;

 private:
  system::FileHandle file_ = system::kNoFile;
  bool outOfMemory_ = false;
  bool ended_ = false;
  std::optional<std::uint64_t> size_;
};

// A file created or emptied by path to write.
class SystemOutputFile final : public OutputFile {
 public:
  SystemOutputFile() = default;
  ~SystemOutputFile() override { close(); }
  SystemOutputFile(const SystemOutputFile&) = delete;
  SystemOutputFile& operator=(const SystemOutputFile&) = delete;

  // Creates or empties the file; false when it can't be opened.
  bool open(const std::filesystem::path& path);
  bool write(const char* bytes, std::size_t size) override;
  // False when a write failed or the system could not store the bytes.
  bool close() override;

 private:
  system::FileHandle file_ = system::kNoFile;
  bool failed_ = false;
};

}  // namespace reelwright::io
