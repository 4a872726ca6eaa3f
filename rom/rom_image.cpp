#include "rom/rom_image.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

#include "rom/digest.h"
#include "rom/rom_spans.h"
#include "text/checksum.h"

namespace reelwright::rom {
namespace {

constexpr std::size_t kReadBytes = std::size_t{64} << 10;

void addPadding(Digest& digest, char pad, std::uint64_t count) {
  const std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(count, 4096)), pad);
  for (; count > 0; count -= std::min<std::uint64_t>(count, bytes.size())) {
    digest.add(std::string_view(bytes).substr(
        0, static_cast<std::size_t>(std::min<std::uint64_t>(count, bytes.size()))));
  }
}

// FCEUX's MD5 of its spans, fed the image's bytes in order.
class SpanDigest {
 public:
  explicit SpanDigest(std::vector<Span> spans) : spans_(std::move(spans)) {}

  // The image's bytes at `offset`, each piece following the one before. False when a span
  // still to hash begins before them: the image must then be read from its start again.
  bool add(std::uint64_t offset, std::string_view bytes) {
    for (; next_ < spans_.size(); endSpan()) {
      const Span& span = spans_[next_];
      for (std::uint64_t at = span.offset + got_; got_ < span.read; at = span.offset + got_) {
        if (at < offset) return false;
        if (at >= offset + bytes.size()) return true;
        const std::uint64_t count = std::min(span.read - got_, offset + bytes.size() - at);
        md5_.add(
            bytes.substr(static_cast<std::size_t>(at - offset), static_cast<std::size_t>(count)));
        got_ += count;
      }
    }
    return true;
  }
  // At the end of an image of `size` bytes: pads each span the image ended in or before. False
  // when a span still to hash begins before the end.
  bool end(std::uint64_t size) {
    for (; next_ < spans_.size(); endSpan()) {
      if (got_ < spans_[next_].read && spans_[next_].offset + got_ < size) return false;
    }
    return true;
  }
  std::string finish() { return md5_.finish(); }

 private:
  void endSpan() {
    addPadding(md5_, spans_[next_].pad, spans_[next_].size - got_);
    ++next_;
    got_ = 0;
  }

  std::vector<Span> spans_;
  std::size_t next_ = 0;
  std::uint64_t got_ = 0;  // of the span being hashed
  Digest md5_{Algorithm::md5};
};

// The digests of `kinds` of the whole file, and of an iNES image's bytes after its header.
struct FileDigests {
  FileDigests(bool ines, unsigned kinds) : md5First((kinds & kMd5Digests) != 0) {
    for (const Algorithm algorithm : {Algorithm::md5, Algorithm::sha1}) {
      const unsigned kind = algorithm == Algorithm::md5 ? kMd5Digests : kSha1Digests;
      if ((kinds & kind) == 0) continue;
      whole.emplace_back(algorithm);
      if (ines) afterHeader.emplace_back(algorithm);
    }
  }
  void add(std::uint64_t offset, std::string_view bytes) {
    for (Digest& digest : whole) digest.add(bytes);
    if (afterHeader.empty() || offset + bytes.size() <= kHeaderBytes) return;
    const auto skipped =
        static_cast<std::size_t>(offset < kHeaderBytes ? kHeaderBytes - offset : 0);
    for (Digest& digest : afterHeader) digest.add(bytes.substr(skipped));
  }
  void finish(RomHashes& hashes) {
    for (Digest& digest : whole) {
      hashes.digests.push_back(digest.finish());
      if (md5First && &digest == &whole.front()) hashes.imageMd5 = hashes.digests.back();
    }
    for (Digest& digest : afterHeader) hashes.digests.push_back(digest.finish());
  }
  bool md5First;  // the first of `whole` is the MD5
  std::vector<Digest> whole;
  std::vector<Digest> afterHeader;
};

// Everything read of the image on the way through it.
struct Reading {
  FileDigests* file = nullptr;
  SpanDigest* spans = nullptr;
  UnifChunks* chunks = nullptr;
  std::uint64_t size = 0;  // bytes read
  bool spansDone = false;  // the spans were all hashed
};

// Reads the image once from its start, handing every piece to what `reading` holds.
RomError readOnce(RomBytes& bytes, Reading& reading) {
  if (!bytes.restart()) return RomError::readFailed;
  const auto buffer = std::make_unique<char[]>(kReadBytes);
  reading.size = 0;
  for (bool ended = false; !ended;) {
    const io::ReadResult got = bytes.read(buffer.get(), kReadBytes);
    if (got.failed) return RomError::readFailed;
    ended = got.ended;
    const std::string_view piece(buffer.get(), got.size);
    if (reading.file != nullptr) reading.file->add(reading.size, piece);
    if (reading.chunks != nullptr) reading.chunks->add(reading.size, piece);
    if (reading.spans != nullptr && !reading.spans->add(reading.size, piece)) break;
    reading.size += got.size;
    if (ended && reading.spans != nullptr) reading.spansDone = reading.spans->end(reading.size);
  }
  return RomError::none;
}

// Hashes the spans, reading the image from its start as often as they need.
RomError hashSpans(RomBytes& bytes, SpanDigest& spans) {
  Reading reading{.spans = &spans};
  while (!reading.spansDone) {
    if (const RomError error = readOnce(bytes, reading); error != RomError::none) return error;
  }
  return RomError::none;
}

// The first bytes of the image, read alone.
RomError readStart(RomBytes& bytes, std::string& start) {
  if (!bytes.restart()) return RomError::readFailed;
  start.assign(kHeaderBytes, '\0');
  const io::ReadResult got = bytes.read(start.data(), start.size());
  if (got.failed) return RomError::readFailed;
  start.resize(got.size);
  return RomError::none;
}

}  // namespace

bool isRomImage(std::string_view start) { return imageKind(start) != ImageKind::notImage; }

RomError hashRomImage(RomBytes& bytes, RomHashes& hashes, unsigned kinds) {
  std::string start;
  if (const RomError error = readStart(bytes, start); error != RomError::none) return error;
  const ImageKind kind = imageKind(start);
  if (kind == ImageKind::notImage || start.size() < kHeaderBytes) return RomError::notImage;
  std::optional<std::vector<Span>> spans;
  if (kind == ImageKind::ines && !(spans = inesSpans(start))) return RomError::notImage;
  if (kind == ImageKind::fds) spans = fdsSpans(kind, start, 0);
  // The image's other spans are known only once it has been read through.
  std::optional<SpanDigest> spanDigest;
  if (spans) spanDigest.emplace(std::move(*spans));
  FileDigests file(kind == ImageKind::ines, kinds);
  UnifChunks chunks;
  Reading reading{.file = &file,
                  .spans = spanDigest ? &*spanDigest : nullptr,
                  .chunks = kind == ImageKind::unif ? &chunks : nullptr};
  if (const RomError error = readOnce(bytes, reading); error != RomError::none) return error;
  if (kind == ImageKind::unif && !(spans = chunks.spans(reading.size))) return RomError::notImage;
  if (kind == ImageKind::fdsWithoutHeader) spans = fdsSpans(kind, start, reading.size);
  if (!spanDigest) spanDigest.emplace(std::move(*spans));
  if (!reading.spansDone) {
    if (const RomError error = hashSpans(bytes, *spanDigest); error != RomError::none) return error;
  }
  hashes.fceuxMd5 = spanDigest->finish();
  hashes.digests.clear();
  file.finish(hashes);
  hashes.digests.push_back(hashes.fceuxMd5);
  hashes.kinds = kinds;
  return RomError::none;
}

RomError addDigests(RomBytes& bytes, RomHashes& hashes, unsigned kinds) {
  kinds &= ~hashes.kinds;
  if (kinds == 0) return RomError::none;
  std::string start;
  if (const RomError error = readStart(bytes, start); error != RomError::none) return error;
  FileDigests file(imageKind(start) == ImageKind::ines, kinds);
  Reading reading{.file = &file};
  if (const RomError error = readOnce(bytes, reading); error != RomError::none) return error;
  file.finish(hashes);
  hashes.kinds |= kinds;
  return RomError::none;
}

unsigned digestKindOf(std::string_view hex) {
  if (hex.size() == 32) return kMd5Digests;
  if (hex.size() == 40) return kSha1Digests;
  return 0;
}

bool isKnownBy(const RomHashes& hashes, std::string_view hex) {
  const text::HexBytes digest = text::hexToBytes(hex);
  if (digest.error != text::HexError::none || digest.bytes.empty()) return false;
  return std::find(hashes.digests.begin(), hashes.digests.end(), digest.bytes) !=
         hashes.digests.end();
}

}  // namespace reelwright::rom
