#include "io/random_access.h"

#include <cstring>

namespace reelwright::io {

WholeWhenSmall::WholeWhenSmall(RandomAccess& file) : file_(file), size_(file.size()) {
  held_ = size_ <= kWholeFileBytes ? file_.heldAt(0, static_cast<std::size_t>(size_))
                                   : std::span<const char>();
  if (size_ > kWholeFileBytes || size_ == 0 || !held_.empty()) return;
  // Not zeroed: every byte is read before it is used, and a file that can't be read whole is
  // never read from here.
  const auto size = static_cast<std::size_t>(size_);
  whole_.reset(new char[size]);
  readable_ = file_.readAt(0, whole_.get(), size);
  held_ = std::span<const char>(whole_.get(), size);
}

std::span<const char> WholeWhenSmall::heldAt(std::uint64_t offset, std::size_t size) const {
  if (held_.empty()) return file_.heldAt(offset, size);
  if (!holds(offset, size)) return {};
  return held_.subspan(static_cast<std::size_t>(offset), size);
}

bool WholeWhenSmall::readAt(std::uint64_t offset, char* bytes, std::size_t size) {
  if (!holds(offset, size)) return false;
  if (held_.empty()) return file_.readAt(offset, bytes, size);
  if (size > 0) std::memcpy(bytes, held_.data() + offset, size);
  return true;
}

}  // namespace reelwright::io
