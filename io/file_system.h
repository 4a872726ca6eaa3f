// What a front end asks of the file system about a path, through one small interface: the
// system's own (systemFileSystem), or one held in memory for tests. A path is text, as the front
// end was given it: UTF-8 on Windows, the system's bytes elsewhere.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/byte_stream.h"
#include "io/input_file.h"

namespace reelwright::io {

// A file opened to write, created or emptied.
class OutputFile : public Sink {
 public:
  // False when a write failed or the bytes could not all be stored (a file system may first
  // report a full disk here).
  virtual bool close() = 0;
};

class FileSystem {
 public:
  // What a path names.
  enum class Kind { missing, regular, directory, other };  // other: a pipe, a terminal, a device

  // A file opened to read.
  struct Opened {
    std::unique_ptr<InputFile> file;  // null when it could not be opened
    bool regularFile = false;         // a regular file, read at offsets too; else in order only
    bool outOfMemory = false;         // not opened: the system had no memory to open it with
  };

  virtual ~FileSystem() = default;
  virtual Kind kindOf(const std::string& path) const = 0;
  // The size of the regular file at `path`; nothing for any other.
  virtual std::optional<std::uint64_t> sizeOf(const std::string& path) const = 0;
  // Whether both paths exist and name one file: by another spelling, a symbolic or a hard link.
  virtual bool sameFile(const std::string& a, const std::string& b) const = 0;
  // Whether two of `paths` name one file, or would once it is made: written alike, or the same
  // file by sameFile; or whether one names something not a regular file, a folder or nothing
  // (a pipe, a terminal, a device), which is read or written in its order. Here pair by pair,
  // for a few paths; the system's answers for thousands.
  virtual bool shareAFile(const std::vector<std::string>& paths) const {
    for (std::size_t i = 0; i < paths.size(); ++i) {
      if (kindOf(paths[i]) == Kind::other) return true;
      for (std::size_t j = 0; j < i; ++j) {
        if (paths[i] == paths[j] || sameFile(paths[i], paths[j])) return true;
      }
    }
    return false;
  }
  // Opens `path` to read. May throw std::bad_alloc.
  virtual Opened openToRead(const std::string& path) = 0;
  // Creates `path`, or empties it, to write; null when it can't be. May throw std::bad_alloc.
  virtual std::unique_ptr<OutputFile> openToWrite(const std::string& path) = 0;
};

// The system's file system.
FileSystem& systemFileSystem();

}  // namespace reelwright::io
