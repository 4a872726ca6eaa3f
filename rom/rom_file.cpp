#include "rom/rom_file.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "io/input_file.h"
#include "io/random_access.h"
#include "rom/rom_spans.h"
#include "text/text_helpers.h"
#include "zip/gzip_source.h"
#include "zip/zip_archive.h"

namespace reelwright::rom {
namespace {

enum class Packing { none, gzip, zip };

constexpr std::string_view kGzipSignature = "\x1F\x8B";
constexpr std::string_view kZipSignature = "PK";
// The names both emulators take a zip archive's first ROM from; an NSF is music, with no
// checksum of its own.
constexpr std::array<std::string_view, 6> kRomNames = {".nes", ".fds",  ".nsf",
                                                       ".unf", ".unif", ".nez"};
constexpr std::string_view kMusicName = ".nsf";

}  // namespace

bool namedAsRomImage(std::string_view name) {
  return !text::hasSuffixNoCase(name, kMusicName) &&
         std::any_of(kRomNames.begin(), kRomNames.end(),
                     [&](std::string_view rom) { return text::hasSuffixNoCase(name, rom); });
}

namespace {

// The member of `archive` a ROM is loaded from, or null.
const zip::ZipEntry* romMember(const zip::ZipArchive& archive) {
  for (const zip::ZipEntry& entry : archive.entries()) {
    const bool named = std::any_of(kRomNames.begin(), kRomNames.end(), [&](std::string_view name) {
      return text::hasSuffixNoCase(entry.name, name);
    });
    if (named) return text::hasSuffixNoCase(entry.name, kMusicName) ? nullptr : &entry;
  }
  return nullptr;
}

// The bytes of the image in a ROM file, plain, gunzipped or inflated from its zip member.
class FileBytes final : public RomBytes {
 public:
  FileBytes(io::InputFile& file, Packing packing, zip::ZipArchive* archive,
            const zip::ZipEntry* member, zip::InflateChoice inflate)
      : file_(file), packing_(packing), archive_(archive), member_(member), inflate_(inflate) {}

  bool restart() override {
    unpacked_.reset();
    if (packing_ == Packing::zip) {
      auto entry = std::make_unique<zip::EntrySource>(*archive_, *member_);
      const bool ready = entry->ready();
      unpacked_ = std::move(entry);
      return ready;
    }
    if (!file_.seek(0)) return false;
    // A gzipped ROM is small: its engine is the one for a short stream.
    if (packing_ == Packing::gzip) {
      unpacked_ = std::make_unique<zip::GzipSource>(file_, zip::engineFor(0, inflate_));
    }
    return true;
  }
  bool zipped() const { return packing_ == Packing::zip; }
  io::ReadResult read(char* bytes, std::size_t size) override {
    return unpacked_ ? unpacked_->read(bytes, size) : file_.read(bytes, size);
  }

 private:
  io::InputFile& file_;
  Packing packing_;
  zip::ZipArchive* archive_;
  const zip::ZipEntry* member_;
  zip::InflateChoice inflate_;
  std::unique_ptr<io::Source> unpacked_;  // a gzip stream over the file's bytes, or a zip member
};

// The packing told by the file's first bytes. The image is read from the start again by
// FileBytes::restart, or at offsets for a zip archive, so the file is not sought back here.
Packing packingOf(io::InputFile& file) {
  char start[2] = {};
  const io::ReadResult got = file.read(start, sizeof start);
  const std::string_view signature(start, got.size);
  if (signature == kGzipSignature) return Packing::gzip;
  return signature == kZipSignature ? Packing::zip : Packing::none;
}

// Opens the ROM file's image for `use`, which is handed its bytes and returns a RomError.
template <class Use>
RomError withImage(io::InputFile& file, zip::InflateChoice inflate, Use&& use) {
  const Packing packing = packingOf(file);
  if (packing != Packing::zip) {
    FileBytes bytes(file, packing, nullptr, nullptr, inflate);
    return use(bytes);
  }
  io::WholeWhenSmall access(file);
  zip::ZipArchive archive(access, inflate);
  // An archive that can't be read, or is damaged (its directory cut short), can't be opened.
  if (archive.error() != zip::ZipError::none) return RomError::readFailed;
  const zip::ZipEntry* member = romMember(archive);
  if (member == nullptr) return RomError::notImage;
  FileBytes bytes(file, packing, &archive, member, inflate);
  return use(bytes);
}

}  // namespace

bool isRomFile(io::InputFile& file, zip::InflateChoice inflate) {
  // A zip archive is told by its member's name, as the emulators choose the member by it.
  return withImage(file, inflate, [](FileBytes& bytes) {
           if (bytes.zipped()) return RomError::none;
           std::string start(kHeaderBytes, '\0');
           if (!bytes.restart()) return RomError::readFailed;
           const io::ReadResult got = bytes.read(start.data(), start.size());
           start.resize(got.size);
           return !got.failed && isRomImage(start) ? RomError::none : RomError::notImage;
         }) == RomError::none;
}

RomError readRomFile(io::InputFile& file, RomHashes& hashes, unsigned kinds,
                     zip::InflateChoice inflate) {
  return withImage(file, inflate,
                   [&](RomBytes& bytes) { return hashRomImage(bytes, hashes, kinds); });
}

RomError readMoreDigests(io::InputFile& file, RomHashes& hashes, unsigned kinds,
                         zip::InflateChoice inflate) {
  return withImage(file, inflate,
                   [&](RomBytes& bytes) { return addDigests(bytes, hashes, kinds); });
}

RomError readRomImage(io::InputFile& file, std::string& image, zip::InflateChoice inflate) {
  return withImage(file, inflate, [&](RomBytes& bytes) {
    image.clear();
    if (!bytes.restart()) return RomError::readFailed;
    constexpr std::size_t kPiece = std::size_t{64} << 10;
    for (;;) {
      const std::size_t held = image.size();
      image.resize(held + kPiece);
      const io::ReadResult got = bytes.read(image.data() + held, kPiece);
      image.resize(held + got.size);
      if (got.failed) return RomError::readFailed;
      if (got.ended || got.size < kPiece) break;
    }
    return isRomImage(image) ? RomError::none : RomError::notImage;
  });
}

}  // namespace reelwright::rom
