// Which bytes of an NES ROM image FCEUX's checksum covers, in the order it hashes them, by the
// image's kind: iNES and NES 2.0 by their 16-byte header, FDS by its sides, UNIF by its chunks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace reelwright::rom {

// The least bytes an image is told by: an iNES, NES 2.0 or FDS header is 16 bytes.
inline constexpr std::size_t kHeaderBytes = 16;
// The most PRG and CHR data an image may declare (after rounding up), far beyond any real
// cartridge's; a larger declaration is not an NES ROM image's.
inline constexpr std::uint64_t kLargestRomData = std::uint64_t{64} << 20;

enum class ImageKind { notImage, ines, unif, fds, fdsWithoutHeader };

// The kind of image that begins with `start` (its first bytes, kHeaderBytes where it has them).
ImageKind imageKind(std::string_view start);

// A stretch of the checksum: the image's bytes from `offset` on, `read` of them (fewer where
// the file ends), then `pad` bytes up to `size` bytes in all.
struct Span {
  std::uint64_t offset = 0;
  std::uint64_t read = 0;
  std::uint64_t size = 0;
  char pad = '\xFF';
};

// The PRG and CHR spans of an iNES or NES 2.0 image with the 16-byte `header`; nothing when the
// header declares more than kLargestRomData.
std::optional<std::vector<Span>> inesSpans(std::string_view header);

// The sides of an FDS image: with its header (`header` its first 16 bytes) or, without one, of
// a file of `fileSize` bytes.
std::vector<Span> fdsSpans(ImageKind kind, std::string_view header, std::uint64_t fileSize);

// The chunks of a UNIF image, read in order from its start.
class UnifChunks {
 public:
  // The image's bytes at `offset`, each piece following the one before.
  void add(std::uint64_t offset, std::string_view bytes);
  // At the end of an image of `fileSize` bytes: the spans of its PRG chunks and then its CHR
  // chunks, each in number order, the last of each number; nothing when a chunk's header or a
  // PRG or CHR chunk is cut short, a chunk is misnumbered, or they come to more than
  // kLargestRomData. A last chunk of another kind cut short is passed over, as FCEUX seeks past
  // it.
  std::optional<std::vector<Span>> spans(std::uint64_t fileSize) const;

 private:
  struct Chunk {
    std::uint64_t offset = 0;  // of its data
    std::uint32_t size = 0;
  };
  static constexpr std::size_t kUnifHeader = 32;  // the file's, before its first chunk
  static constexpr std::size_t kChunkHeader = 8;
  static constexpr std::size_t kNumbers = 16;

  void takeHeader();

  std::uint64_t next_ = kUnifHeader;  // where the next chunk begins
  std::array<char, kChunkHeader> header_{};
  std::size_t headerHeld_ = 0;
  bool misnumbered_ = false;
  std::uint64_t romDataEnd_ = 0;  // where the last PRG or CHR chunk's data ends
  std::array<std::optional<Chunk>, 2 * kNumbers> chunks_{};  // PRG0...PRG15, CHR0...CHR15
};

}  // namespace reelwright::rom
