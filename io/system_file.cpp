/*
 * Answers questions about paths through std::filesystem and moves file bytes through the calls of
 * `system`. systemFileSystem() hands out one shared object without state of its own; its opening
 * methods give the caller a stream that owns its handle and closes it when destroyed. The input
 * stream settles at construction whether it has a regular file, and refuses offsets otherwise. The
 * output stream remembers a failed write until it is opened again, so close() tells whether
 * everything was stored.
 */
#include "io/system_file.h"

#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace reelwright::io {
namespace {

// The system's file system: std::filesystem's questions, and the files of this header.
class SystemFileSystem final : public FileSystem {
 public:
  Kind kindOf(const std::string& path) const override {
    std::error_code error;
    const std::filesystem::file_status status =
        std::filesystem::status(system::pathOf(path), error);
    // status() follows symbolic links, so a dangling link is missing, as is a path that can't be
    // examined.
    if (error || !std::filesystem::exists(status)) return Kind::missing;
    if (std::filesystem::is_regular_file(status)) return Kind::regular;
    return std::filesystem::is_directory(status) ? Kind::directory : Kind::other;
  }
  std::optional<std::uint64_t> sizeOf(const std::string& path) const override {
    if (kindOf(path) != Kind::regular) return std::nullopt;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(system::pathOf(path), error);
    if (error) return std::nullopt;
    return static_cast<std::uint64_t>(size);
  }
  bool sameFile(const std::string& a, const std::string& b) const override {
    std::error_code error;
    return std::filesystem::equivalent(system::pathOf(a), system::pathOf(b), error) && !error;
  }
  // Written alike once made absolute and normal (letter case folded where the system's names
  // ignore it); and for the regular files that exist, sameFile between those of one size.
  bool shareAFile(const std::vector<std::string>& paths) const override {
    std::unordered_set<std::string> spelled;
    std::unordered_map<std::uint64_t, std::vector<const std::string*>> bySize;
    for (const std::string& path : paths) {
      std::error_code error;
      const std::filesystem::path absolute = std::filesystem::absolute(system::pathOf(path), error);
      // insert() fails on a repeat, so `a/../b` and `b` clash here even when neither exists yet.
      if (error || !spelled.insert(system::spelling(absolute.lexically_normal())).second) {
        return true;
      }
      const Kind kind = kindOf(path);
      if (kind == Kind::other) return true;
      if (kind != Kind::regular) continue;
      const std::uintmax_t size = std::filesystem::file_size(system::pathOf(path), error);
      if (error) return true;
      bySize[static_cast<std::uint64_t>(size)].push_back(&path);
    }
    // A few hundred files of one size are compared pair by pair; more are taken as sharing.
    constexpr std::size_t kMostPairs = 100000;
    // Counted over all sizes together: 447 files of one size make 99681 pairs and may all be
    // compared, 448 make 100128 and give true.
    std::size_t pairs = 0;
    for (const auto& [size, same] : bySize) {
      for (std::size_t i = 0; i < same.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
          if (++pairs > kMostPairs || sameFile(*same[i], *same[j])) return true;
        }
      }
    }
    return false;
  }
  Opened openToRead(const std::string& path) override {
    auto file = std::make_unique<SystemInputFile>(system::pathOf(path));
    Opened opened;
    if (!file->opened()) {
      opened.outOfMemory = file->outOfMemory();
      return opened;
    }
    // Asked before the move, which leaves `file` null.
    opened.regularFile = file->regularFile();
    opened.file = std::move(file);
    return opened;
  }
  std::unique_ptr<OutputFile> openToWrite(const std::string& path) override {
    auto file = std::make_unique<SystemOutputFile>();
    if (!file->open(system::pathOf(path))) return nullptr;
    return file;
  }
};

}  // namespace

FileSystem& systemFileSystem() {
  static SystemFileSystem files;
  return files;
}

SystemInputFile::SystemInputFile(const std::filesystem::path& path) {
  file_ = system::openToRead(path, outOfMemory_);
  if (opened()) size_ = system::regularFileSize(file_);
}

SystemInputFile::~SystemInputFile() {
  if (opened()) system::closeFile(file_);
}

// Short reads are joined: a pipe giving 60 then 40 bytes fills a block of 100 with `ended` false,
// and the end shows only on the next call.
ReadResult SystemInputFile::read(char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size && !ended_) {
    const std::int64_t got = system::readSome(file_, bytes + done, size - done);
    // Bytes already gathered by this call are dropped from the count.
    if (got < 0) return {.size = 0, .ended = true, .failed = true};
    if (got == 0) ended_ = true;
    done += static_cast<std::size_t>(got);
  }
  return {.size = done, .ended = ended_};
}

bool SystemInputFile::seek(std::uint64_t offset) {
  if (!regularFile() || !system::seekTo(file_, offset)) return false;
  ended_ = false;
  return true;
}

bool SystemInputFile::readAt(std::uint64_t offset, char* bytes, std::size_t size) {
  if (!regularFile()) return false;
  std::size_t done = 0;
  while (done < size) {
    const std::int64_t got = system::readSomeAt(file_, offset + done, bytes + done, size - done);
    // The end counts as failure: 100 bytes at offset 950 of a 1000-byte file get 50, then 0, and
    // the answer is false with `bytes` partly filled.
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

bool SystemOutputFile::open(const std::filesystem::path& path) {
  close();
  // Reset after the close, so that the earlier file's failure doesn't carry over to the new one.
  failed_ = false;
  file_ = system::openToWrite(path);
  return file_ != system::kNoFile;
}

bool SystemOutputFile::write(const char* bytes, std::size_t size) {
  // After one failure nothing more is written, since later bytes would follow a gap.
  if (file_ == system::kNoFile || failed_) return false;
  failed_ = !system::writeAll(file_, bytes, size);
  return !failed_;
}

bool SystemOutputFile::close() {
  // A repeated close, such as the destructor's, gives the same answer again.
  if (file_ == system::kNoFile) return !failed_;
  const bool stored = system::closeFile(file_);
  file_ = system::kNoFile;
  failed_ = failed_ || !stored;
  return !failed_;
}

}  // namespace reelwright::io
