// The digests from Windows' own CNG (bcrypt.dll), so reelwright.exe needs no library beside it.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// windows.h first: bcrypt.h uses its types.
#include <bcrypt.h>

#include <algorithm>
#include <limits>
#include <new>

#include "rom/digest.h"

namespace reelwright::rom {

struct Digest::State {
  BCRYPT_ALG_HANDLE provider = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  std::size_t size = 0;
  ~State() {
    if (hash != nullptr) BCryptDestroyHash(hash);
    if (provider != nullptr) BCryptCloseAlgorithmProvider(provider, 0);
  }
};

// The algorithms are the system's own and always there: failing to start one is the system
// short of memory or handles.
Digest::Digest(Algorithm algorithm) : state_(std::make_unique<State>()) {
  const bool md5 = algorithm == Algorithm::md5;
  state_->size = md5 ? kMd5Bytes : kSha1Bytes;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(
          &state_->provider, md5 ? BCRYPT_MD5_ALGORITHM : BCRYPT_SHA1_ALGORITHM, nullptr, 0)) ||
      !BCRYPT_SUCCESS(
          BCryptCreateHash(state_->provider, &state_->hash, nullptr, 0, nullptr, 0, 0))) {
    throw std::bad_alloc();
  }
}

Digest::~Digest() = default;
Digest::Digest(Digest&&) noexcept = default;
Digest& Digest::operator=(Digest&&) noexcept = default;

void Digest::add(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t piece =
        std::min<std::size_t>(bytes.size(), std::numeric_limits<ULONG>::max());
    BCryptHashData(state_->hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                   static_cast<ULONG>(piece), 0);
    bytes.remove_prefix(piece);
  }
}

std::string Digest::finish() {
  std::string digest(state_->size, '\0');
  BCryptFinishHash(state_->hash, reinterpret_cast<PUCHAR>(digest.data()),
                   static_cast<ULONG>(digest.size()), 0);
  return digest;
}

}  // namespace reelwright::rom
