// SPDX-License-Identifier: GPL-2.0-or-later
#include "sync/web/browser_files.h"

#include <emscripten.h>

#include "web/browser_file.h"

namespace reelwright::sync::web {
namespace {

// clang-format off
EM_JS(void, pagePicture, (const char* name, const char* bytes, int size), {
  Module.syncPicture(UTF8ToString(name), HEAPU8.slice(bytes, bytes + size));
});
// clang-format on

class Picture final : public io::OutputFile {
 public:
  explicit Picture(std::string name) : name_(std::move(name)) {}
  bool write(const char* bytes, std::size_t size) override {
    // Pieces are only gathered here; a picture that is never closed never reaches the page.
    bytes_.append(bytes, size);
    return true;
  }
  bool close() override {
    // The page's slice() copies the bytes out of the module's memory, so its array stays good
    // after this object is gone.
    pagePicture(name_.c_str(), bytes_.data(), static_cast<int>(bytes_.size()));
    return true;
  }

 private:
  std::string name_;
  std::string bytes_;
};

}  // namespace

// Returns a pointer because 0 is a valid file number; null means the name is unknown. It points
// into files_, so it holds only while that list is unchanged. Of two equal names the first wins.
const int* BrowserFiles::numberOf(const std::string& path) const {
  for (const auto& [name, number] : files_) {
    if (name == path) return &number;
  }
  return nullptr;
}

io::FileSystem::Kind BrowserFiles::kindOf(const std::string& path) const {
  if (numberOf(path) != nullptr) return Kind::regular;
  // Pictures already written are not recorded, so their paths still count as missing.
  return path == folder_ ? Kind::directory : Kind::missing;
}

std::optional<std::uint64_t> BrowserFiles::sizeOf(const std::string& path) const {
  const int* number = numberOf(path);
  if (number == nullptr) return std::nullopt;
  return reelwright::web::BrowserFile(*number).size();
}

bool BrowserFiles::sameFile(const std::string& a, const std::string& b) const {
  const int* first = numberOf(a);
  const int* second = numberOf(b);
  // Two names with one number are the same file; an unknown path is not even the same as itself.
  return first != nullptr && second != nullptr && *first == *second;
}

io::FileSystem::Opened BrowserFiles::openToRead(const std::string& path) {
  const int* number = numberOf(path);
  if (number == nullptr) return {};
  return {.file = std::make_unique<reelwright::web::BrowserFile>(*number), .regularFile = true};
}

std::unique_ptr<io::OutputFile> BrowserFiles::openToWrite(const std::string& path) {
  return std::make_unique<Picture>(path);
}

}  // namespace reelwright::sync::web
