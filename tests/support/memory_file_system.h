// Test support: a file system held in memory, for the front end's guards without touching a
// disk. Paths are compared as they are written; two paths may name one file (a link).
#pragma once

#include <map>
#include <memory>
#include <string>

#include "io/file_system.h"
#include "io/input_file.h"

namespace reelwright::testing {

class MemoryFileSystem final : public io::FileSystem {
 public:
  struct File {
    Kind kind = Kind::regular;
    std::string bytes;
    bool readable = true;
  };

  // A regular file holding `bytes`.
  void put(const std::string& path, std::string bytes) {
    files_[path] = std::make_shared<File>(File{.bytes = std::move(bytes)});
  }
  // Another path of the file at `target`.
  void link(const std::string& path, const std::string& target) {
    files_[path] = files_.at(target);
  }
  // A folder, or a pipe or device (written to and read as empty).
  void make(const std::string& path, Kind kind) {
    files_[path] = std::make_shared<File>(File{.kind = kind, .bytes = {}});
  }
  // A file whose bytes can't be read.
  void unreadable(const std::string& path) { files_.at(path)->readable = false; }
  bool has(const std::string& path) const { return files_.contains(path); }
  const std::string& bytes(const std::string& path) const { return files_.at(path)->bytes; }

  Kind kindOf(const std::string& path) const override {
    const auto found = files_.find(path);
    return found == files_.end() ? Kind::missing : found->second->kind;
  }
  std::optional<std::uint64_t> sizeOf(const std::string& path) const override {
    if (kindOf(path) != Kind::regular) return std::nullopt;
    return files_.at(path)->bytes.size();
  }
  bool sameFile(const std::string& a, const std::string& b) const override {
    return has(a) && has(b) && files_.at(a) == files_.at(b);
  }
  Opened openToRead(const std::string& path) override {
    const Kind kind = kindOf(path);
    if (kind == Kind::missing || kind == Kind::directory) return {};
    const std::shared_ptr<File> file = files_.at(path);
    return {.file = std::make_unique<Reader>(file), .regularFile = kind == Kind::regular};
  }
  std::unique_ptr<io::OutputFile> openToWrite(const std::string& path) override {
    if (kindOf(path) == Kind::directory) return nullptr;
    if (!has(path)) put(path, "");
    const std::shared_ptr<File> file = files_.at(path);
    file->bytes.clear();
    return std::make_unique<Writer>(file);
  }

 private:
  class Reader final : public io::InputFile {
   public:
    explicit Reader(std::shared_ptr<File> file) : file_(std::move(file)), bytes_(file_->bytes) {}
    io::ReadResult read(char* bytes, std::size_t size) override {
      if (!file_->readable) return {.size = 0, .ended = true, .failed = true};
      return bytes_.read(bytes, size);
    }
    bool seek(std::uint64_t offset) override { return bytes_.seek(offset); }
    std::uint64_t size() const override { return bytes_.size(); }
    bool readAt(std::uint64_t offset, char* bytes, std::size_t size) override {
      return file_->readable && bytes_.readAt(offset, bytes, size);
    }

   private:
    std::shared_ptr<File> file_;
    io::MemoryFile bytes_;
  };
  class Writer final : public io::OutputFile {
   public:
    explicit Writer(std::shared_ptr<File> file) : file_(std::move(file)) {}
    bool write(const char* bytes, std::size_t size) override {
      file_->bytes.append(bytes, size);
      return true;
    }
    bool close() override { return true; }

   private:
    std::shared_ptr<File> file_;
  };

  std::map<std::string, std::shared_ptr<File>> files_;
};

}  // namespace reelwright::testing
