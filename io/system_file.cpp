/*
 * Turns the system calls' partial results into whole reads and writes, and remembers in each
 * object whether its file has ended or failed.
 */
#include "io/system_file.h"

namespace reelwright::io {

SystemInputFile::SystemInputFile(const std::filesystem::path& path) {
  file_ = system::openToRead(path, outOfMemory_);
  if (opened()) size_ = system::regularFileSize(file_);
}

SystemInputFile::~SystemInputFile() {
  if (opened()) system::closeFile(file_);
}

ReadResult SystemInputFile::read(char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size && !ended_) {
    const std::int64_t got = system::readSome(file_, bytes + done, size - done);
    // Bytes already read by earlier turns of this loop are dropped: a failure reports none.
    if (got < 0) return {.size = 0, .ended = true, .failed = true};
    if (got == 0) ended_ = true;
    done += static_cast<std::size_t>(got);
  }
  return {.size = done, .ended = ended_};
}

bool SystemInputFile::seek(std::uint64_t offset) {
  if (!regularFile() || !system::seekTo(file_, offset)) return false;
  // Without this, a read after seeking back from the end would return nothing.
  ended_ = false;
  return true;
}

bool SystemInputFile::readAt(std::uint64_t offset, char* bytes, std::size_t size) {
  if (!regularFile()) return false;
  std::size_t done = 0;
  while (done < size) {
    const std::int64_t got = system::readSomeAt(file_, offset + done, bytes + done, size - done);
    // The end of the file counts as failure too, since `size` bytes were promised.
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

bool SystemOutputFile::open(const std::filesystem::path& path) {
  close();
  failed_ = false;
  file_ = system::openToWrite(path);
  return file_ != system::kNoFile;
}

bool SystemOutputFile::write(const char* bytes, std::size_t size) {
  // One failed write refuses all later ones until open() resets the flag.
  if (file_ == system::kNoFile || failed_) return false;
  failed_ = !system::writeAll(file_, bytes, size);
  return !failed_;
}

bool SystemOutputFile::close() {
  // Closing again, as the destructor does, just repeats the first result.
  if (file_ == system::kNoFile) return !failed_;
  const bool stored = system::closeFile(file_);
  file_ = system::kNoFile;
  failed_ = failed_ || !stored;
  return !failed_;
}

}  // namespace reelwright::io
