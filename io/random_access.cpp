#include "io/random_access.h"

#include <cstring>
#include <new>

namespace reelwright::io {

StreamRandomAccess::StreamRandomAccess(std::istream& input) : input_(input) {
  try {
    input_.clear();
    input_.seekg(0, std::ios::end);
    const std::streamoff end = input_.tellg();
    if (end < 0) return;
    size_ = static_cast<std::uint64_t>(end);
    if (size_ > kWholeFileBytes) {
      readable_ = true;
      return;
    }
    whole_.resize(static_cast<std::size_t>(size_));
    input_.seekg(0);
    input_.read(whole_.data(), static_cast<std::streamsize>(whole_.size()));
    readable_ = static_cast<std::uint64_t>(input_.gcount()) == size_;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    readable_ = false;
  }
}

std::span<const char> StreamRandomAccess::heldAt(std::uint64_t offset, std::size_t size) const {
  if (size_ > kWholeFileBytes || !holds(offset, size)) return {};
  return std::span<const char>(whole_).subspan(static_cast<std::size_t>(offset), size);
}

bool StreamRandomAccess::readAt(std::uint64_t offset, char* bytes, std::size_t size) {
  if (!holds(offset, size)) return false;
  if (size_ <= kWholeFileBytes) {
    if (size > 0) std::memcpy(bytes, whole_.data() + offset, size);
    return true;
  }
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
