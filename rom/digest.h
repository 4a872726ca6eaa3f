// The two digests a ROM is known by, MD5 and SHA-1, computed by the system's own well-kept
// library: libmd where there is one, CNG on Windows. One source a system, chosen by CMake.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace reelwright::rom {

enum class Algorithm { md5, sha1 };

inline constexpr std::size_t kMd5Bytes = 16;
inline constexpr std::size_t kSha1Bytes = 20;

// One digest, fed its bytes in as many pieces as they come. Throws std::bad_alloc when the
// system can't give it the memory it needs.
class Digest {
 public:
  explicit Digest(Algorithm algorithm);
  ~Digest();
  Digest(Digest&&) noexcept;
  Digest& operator=(Digest&&) noexcept;

  void add(std::string_view bytes);
  // The digest's bytes (16 for MD5, 20 for SHA-1); the digest takes no more bytes after it.
  std::string finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace reelwright::rom
