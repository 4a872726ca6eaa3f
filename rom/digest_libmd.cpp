// The digests from libmd, the BSD message-digest library.
#include <md5.h>
#include <sha1.h>

#include <cstdint>

#include "rom/digest.h"

namespace reelwright::rom {

// Only the context that `algorithm` names is ever started, so add and finish must choose by it as
// the constructor did.
struct Digest::State {
  Algorithm algorithm;
  union {
    MD5_CTX md5;
    SHA1_CTX sha1;
  };
};

Digest::Digest(Algorithm algorithm) : state_(std::make_unique<State>()) {
  state_->algorithm = algorithm;
  if (algorithm == Algorithm::md5) {
    MD5Init(&state_->md5);
  } else {
    SHA1Init(&state_->sha1);
  }
}

// Defaulted here, not in the header, because unique_ptr can destroy a State only where its
// definition is visible.
Digest::~Digest() = default;
Digest::Digest(Digest&&) noexcept = default;
Digest& Digest::operator=(Digest&&) noexcept = default;

void Digest::add(std::string_view bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  if (state_->algorithm == Algorithm::md5) {
    MD5Update(&state_->md5, data, bytes.size());
  } else {
    SHA1Update(&state_->sha1, data, bytes.size());
  }
}

std::string Digest::finish() {
  // Sized for the longer digest: MD5 fills 16 of the 20 bytes, and `size` cuts off the rest.
  std::uint8_t digest[kSha1Bytes] = {};
  std::size_t size = kSha1Bytes;
  if (state_->algorithm == Algorithm::md5) {
    MD5Final(digest, &state_->md5);
    size = kMd5Bytes;
  } else {
    SHA1Final(digest, &state_->sha1);
  }
  return std::string(reinterpret_cast<const char*>(digest), size);
}

}  // namespace reelwright::rom
