/*
 * Turns what an image declares about itself into file offsets and lengths to hash, without reading
 * the file: the caller passes in header bytes, a file size or pieces in order. imageKind picks the
 * path. inesSpans and fdsSpans then work from the header or the file size alone, while a UNIF
 * image must be fed through UnifChunks::add to its end before spans is called, since a later chunk
 * may replace an earlier one. iNES and UNIF totals are held to kLargestRomData, FDS images to
 * eight sides.
 */
#include "rom/rom_spans.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace reelwright::rom {
namespace {

constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kFdsSide = 65500;
constexpr std::uint64_t kTrainer = 512;

// The cast keeps bytes from 0x80 up positive where char is signed. `at` is not checked here, so
// the header passed in must be long enough.
unsigned byteAt(std::string_view bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]);
}

bool holds(std::string_view bytes, std::size_t at, std::string_view text) {
  return bytes.size() >= at + text.size() && bytes.substr(at, text.size()) == text;
}

// A size as FCEUX rounds it: up to a power of two, 0 staying 0.
std::uint64_t roundedUp(std::uint64_t size) { return size == 0 ? 0 : std::bit_ceil(size); }

// NES 2.0's exponent notation, 2^E * (M * 2 + 1) from the byte EEEEEEMM; nothing when it is
// beyond any size an image may declare.
std::optional<std::uint64_t> exponentSize(unsigned byte) {
  const unsigned exponent = byte >> 2;
  // kLargestRomData is 2^26, whose bit width is 27: larger exponents stop here, so the product
  // below can't overflow. The byte 0x51 has E = 20 and M = 1, which gives 2^20 * 3, or 3 MiB.
  if (exponent > std::bit_width(kLargestRomData)) return std::nullopt;
  return (std::uint64_t{1} << exponent) * ((byte & 3) * 2 + 1);
}

// The header as FCEUX reads it: the name a tool of old wrote into its unused bytes counts as
// zeros.
std::array<unsigned, kHeaderBytes> cleanedHeader(std::string_view header) {
  std::array<unsigned, kHeaderBytes> bytes{};
  for (std::size_t i = 0; i < kHeaderBytes; ++i) bytes[i] = byteAt(header, i);
  const auto clear = [&](std::size_t from) { std::fill(bytes.begin() + from, bytes.end(), 0); };
  const bool cleared = holds(header, 7, "DiskDude") || holds(header, 7, "demiforce");
  // Left in, the 'D' (0x44) of "DiskDude" at byte 7 would add 64 to the mapper number that
  // inesSpans puts together.
  if (cleared) clear(7);
  if (!cleared && holds(header, 10, "Ni03")) clear(holds(header, 7, "Dis") ? 7 : 10);
  return bytes;
}

// The four mappers whose PRG FCEUX reads only as far as the header declares.
bool readsDeclaredPrgOnly(unsigned mapper) {
  return mapper == 53 || mapper == 198 || mapper == 228 || mapper == 547;
}

}  // namespace

ImageKind imageKind(std::string_view start) {
  if (holds(start, 0, "NES\x1A")) return ImageKind::ines;
  if (holds(start, 0, "UNIF")) return ImageKind::unif;
  if (holds(start, 0, "FDS\x1A")) return ImageKind::fds;
  if (holds(start, 1, "*NINTENDO-HVC*")) return ImageKind::fdsWithoutHeader;
  return ImageKind::notImage;
}

std::optional<std::vector<Span>> inesSpans(std::string_view header) {
  const std::array<unsigned, kHeaderBytes> h = cleanedHeader(header);
  const bool nes2 = (h[7] & 0x0C) == 0x08;
  unsigned mapper = (h[6] >> 4) | (h[7] & 0xF0);
  if (nes2) mapper |= (h[8] & 0x0F) << 8;
  std::optional<std::uint64_t> declaredPrg = h[4] * 16 * kKiB;
  std::optional<std::uint64_t> chr = roundedUp(h[5] * 8 * kKiB);
  if (nes2) {
    // A low nibble of 0xF in byte 9 selects the exponent notation; any other is the bank count's
    // high bits. Byte 4 at 0x02 with a nibble of 1 is 0x102, or 258 banks of 16 KiB.
    declaredPrg = (h[9] & 0x0F) != 0x0F ? std::optional((h[4] | (h[9] & 0x0F) << 8) * 16 * kKiB)
                                        : exponentSize(h[4]);
    chr = (h[9] & 0xF0) != 0xF0 ? std::optional(roundedUp((h[5] | (h[9] & 0xF0) << 4) * 8 * kKiB))
                                : exponentSize(h[5]);
  }
  if (!declaredPrg || !chr) return std::nullopt;
  // An iNES count of 0 stands for 256 banks of 16 KiB; in NES 2.0 a 0 stays 0.
  const std::uint64_t prg = !nes2 && h[4] == 0 ? 4096 * kKiB : roundedUp(*declaredPrg);
  if (prg + *chr > kLargestRomData) return std::nullopt;
  const std::uint64_t start = kHeaderBytes + ((h[6] & 4) != 0 ? kTrainer : 0);
  // This also decides where CHR begins in the file. Three banks (48 KiB) round up to 64 KiB: most
  // mappers read all 64 KiB and find CHR after them, but mapper 53 reads 48 KiB, pads the other 16
  // KiB and finds CHR right after the 48.
  const std::uint64_t prgRead = readsDeclaredPrgOnly(mapper) ? *declaredPrg : prg;
  return std::vector<Span>{{.offset = start, .read = prgRead, .size = prg},
                           {.offset = start + prgRead, .read = *chr, .size = *chr}};
}

std::vector<Span> fdsSpans(ImageKind kind, std::string_view header, std::uint64_t fileSize) {
  const bool headed = kind == ImageKind::fds;
  // Without a header the count is the whole sides that fit: 131000 bytes are two, 130999 are one.
  // A file shorter than a side still counts as one.
  const std::uint64_t sides = headed ? byteAt(header, 4) : std::max(fileSize, kFdsSide) / kFdsSide;
  const std::uint64_t size = std::clamp<std::uint64_t>(sides, 1, 8) * kFdsSide;
  return {{.offset = headed ? kHeaderBytes : 0, .read = size, .size = size, .pad = '\0'}};
}

void UnifChunks::add(std::uint64_t offset, std::string_view bytes) {
  const std::uint64_t end = offset + bytes.size();
  // `at` is the file offset of the next header byte wanted. Once a header is complete, takeHeader
  // moves next_ past the chunk's data, so the data is skipped even when it spans many pieces. A
  // header split between pieces is gathered in header_ across calls.
  for (std::uint64_t at = next_ + headerHeld_; at < end; at = next_ + headerHeld_) {
    if (at < offset) return;  // not reached: the pieces follow each other
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(kChunkHeader - headerHeld_, end - at));
    std::memcpy(header_.data() + headerHeld_, bytes.data() + (at - offset), count);
    headerHeld_ += count;
    if (headerHeld_ == kChunkHeader) takeHeader();
  }
}

void UnifChunks::takeHeader() {
  const std::string_view header(header_.data(), header_.size());
  std::uint32_t size = 0;
  for (std::size_t i = 0; i < 4; ++i) size |= std::uint32_t{byteAt(header, 4 + i)} << (8 * i);
  const bool prg = header.starts_with("PRG");
  if (prg || header.starts_with("CHR")) {
    // The number is one character counted from '0', so 10 to 15 are ':' to '?' and a letter such
    // as 'A' (17) is out of range.
    const int number = static_cast<int>(byteAt(header, 3)) - '0';
    if (number < 0 || number >= static_cast<int>(kNumbers)) {
      misnumbered_ = true;
    } else {
      chunks_[(prg ? 0 : kNumbers) + static_cast<std::size_t>(number)] =
          Chunk{.offset = next_ + kChunkHeader, .size = size};
    }
    romDataEnd_ = next_ + kChunkHeader + size;
  }
  next_ += kChunkHeader + size;
  headerHeld_ = 0;
}

std::optional<std::vector<Span>> UnifChunks::spans(std::uint64_t fileSize) const {
  // A header still partly held means the file stopped inside it. romDataEnd_ grows with each PRG
  // or CHR chunk, so testing the last one covers those before it.
  if (fileSize < kUnifHeader || misnumbered_ || headerHeld_ != 0 || romDataEnd_ > fileSize) {
    return std::nullopt;
  }
  std::vector<Span> spans;
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < chunks_.size(); ++i) {
    if (!chunks_[i]) continue;
    const std::uint64_t least = i < kNumbers ? 2 * kKiB : 8 * kKiB;
    // A 40 KiB PRG chunk takes 64 KiB, the last 24 KiB of them padding; an empty CHR chunk becomes
    // 8 KiB of padding.
    const std::uint64_t size = std::max(roundedUp(chunks_[i]->size), least);
    total += size;
    spans.push_back({.offset = chunks_[i]->offset, .read = chunks_[i]->size, .size = size});
  }
  if (total > kLargestRomData) return std::nullopt;
  return spans;
}

}  // namespace reelwright::rom
