#include "io/random_access.h"

namespace reelwright::io {

StreamRandomAccess::StreamRandomAccess(std::istream& input) : input_(input) {
  try {
    input_.clear();
    input_.seekg(0, std::ios::end);
    const std::streamoff end = input_.tellg();
    if (end > 0) size_ = static_cast<std::uint64_t>(end);
  } catch (...) {
    size_ = 0;
  }
}

bool StreamRandomAccess::readAt(std::uint64_t offset, char* bytes, std::size_t size) {
  if (offset > size_ || size > size_ - offset) return false;
  try {
    input_.clear();
    input_.seekg(static_cast<std::streamoff>(offset));
    input_.read(bytes, static_cast<std::streamsize>(size));
    return static_cast<std::size_t>(input_.gcount()) == size;
  } catch (...) {
    return false;
  }
}

}  // namespace reelwright::io
