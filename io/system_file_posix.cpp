// POSIX: descriptors, read(2), pread(2) and write(2).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "io/system_file.h"

namespace reelwright::io::system {

namespace {

int descriptorOf(FileHandle file) { return static_cast<int>(file); }

// The most bytes asked of one call: a larger count is not taken whole by every system.
constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;

}  // namespace

std::filesystem::path pathOf(const std::string& path) { return std::filesystem::path(path); }

std::string spelling(const std::filesystem::path& path) { return path.string(); }

FileHandle openToRead(const std::filesystem::path& path, bool& outOfMemory) {
  int descriptor = -1;
  do {
    descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  // errno counts only after a failure, and is read before another call can change it.
  outOfMemory = descriptor < 0 && errno == ENOMEM;
  return descriptor < 0 ? kNoFile : descriptor;
}

FileHandle openToWrite(const std::filesystem::path& path) {
  int descriptor = -1;
  do {
    // The process's umask narrows 0666; O_CLOEXEC keeps the descriptor out of programs this one
    // executes.
    descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor < 0 ? kNoFile : descriptor;
}

bool closeFile(FileHandle file) {
  // Never retried: the descriptor is closed whatever close(2) returns, and its number may
  // already be another file's.
  return close(descriptorOf(file)) == 0;
}

std::optional<std::uint64_t> regularFileSize(FileHandle file) {
  struct stat status {};
  // Asks the open descriptor, not the path, so the answer holds for the file opened even if the
  // path is since replaced.
  if (fstat(descriptorOf(file), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

std::int64_t readSome(FileHandle file, char* bytes, std::size_t size) {
  ssize_t got = 0;
  do {
    // May give fewer bytes than asked, by the cap or a short read; the caller loops.
    got = read(descriptorOf(file), bytes, size < kMostAtOnce ? size : kMostAtOnce);
  } while (got < 0 && errno == EINTR);
  return got;
}

std::int64_t readSomeAt(FileHandle file, std::uint64_t offset, char* bytes, std::size_t size) {
  ssize_t got = 0;
  do {
    // pread() leaves the descriptor's position alone, so reads in order go on where they were.
    got = pread(descriptorOf(file), bytes, size < kMostAtOnce ? size : kMostAtOnce,
                static_cast<off_t>(offset));
  } while (got < 0 && errno == EINTR);
  return got;
}

bool seekTo(FileHandle file, std::uint64_t offset) {
  // A pipe has no position: lseek() fails and the answer is false.
  return lseek(descriptorOf(file), static_cast<off_t>(offset), SEEK_SET) >= 0;
}

bool writeAll(FileHandle file, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t put = write(descriptorOf(file), bytes, size < kMostAtOnce ? size : kMostAtOnce);
    // Tested before the failure check below, or a signal would end the write. A 3 GiB block takes
    // at least three rounds, each moving on by what was taken.
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace reelwright::io::system
