// Test support: a zip archive built in memory, as a BK2 movie is kept, with its entries stored
// or deflated.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace reelwright::testing {

struct ZipSpec {
  std::string name, contents;
  std::uint16_t method = 0;  // 0 stored, 8 deflated; any other is written as stored bytes
  std::uint16_t flags = 0;
};

inline void putLittleEndian(std::string& bytes, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// `contents` as a raw deflate stream, as zip archives hold it, or with the window bits of
// another wrapping (MAX_WBITS + 16: a gzip file).
inline std::string deflated(const std::string& contents, int windowBits = -MAX_WBITS) {
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, static_cast<uLong>(contents.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(contents.data()));
  stream.avail_in = static_cast<uInt>(contents.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// The bytes of a zip archive holding `entries` in the order given.
inline std::string zipArchive(const std::vector<ZipSpec>& entries) {
  std::string archive, directory;
  for (const ZipSpec& entry : entries) {
    const std::string data = entry.method == 8 ? deflated(entry.contents) : entry.contents;
    const auto crc =
        static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(entry.contents.data()),
                                         static_cast<uInt>(entry.contents.size())));
    const auto compressed = static_cast<std::uint32_t>(data.size());
    const auto size = static_cast<std::uint32_t>(entry.contents.size());
    const auto offset = static_cast<std::uint32_t>(archive.size());
    const auto nameSize = static_cast<std::uint32_t>(entry.name.size());
    // Local header: signature, version, flags, method, time, date, CRC, sizes, name, extra.
    putLittleEndian(archive, 0x04034b50, 4);
    for (const std::uint32_t field :
         {20U, std::uint32_t{entry.flags}, std::uint32_t{entry.method}, 0U, 0U}) {
      putLittleEndian(archive, field, 2);
    }
    for (const std::uint32_t field : {crc, compressed, size}) putLittleEndian(archive, field, 4);
    putLittleEndian(archive, nameSize, 2);
    putLittleEndian(archive, 0, 2);
    archive += entry.name + data;
    // Directory entry: the same, with the comment, disk, attributes and the header's offset.
    putLittleEndian(directory, 0x02014b50, 4);
    for (const std::uint32_t field :
         {20U, 20U, std::uint32_t{entry.flags}, std::uint32_t{entry.method}, 0U, 0U}) {
      putLittleEndian(directory, field, 2);
    }
    for (const std::uint32_t field : {crc, compressed, size}) putLittleEndian(directory, field, 4);
    for (const std::uint32_t field : {nameSize, 0U, 0U, 0U, 0U}) {
      putLittleEndian(directory, field, 2);
    }
    putLittleEndian(directory, 0, 4);
    putLittleEndian(directory, offset, 4);
    directory += entry.name;
  }
  const auto count = static_cast<std::uint32_t>(entries.size());
  const auto directoryOffset = static_cast<std::uint32_t>(archive.size());
  archive += directory;
  putLittleEndian(archive, 0x06054b50, 4);
  for (const std::uint32_t field : {0U, 0U, count, count}) putLittleEndian(archive, field, 2);
  putLittleEndian(archive, static_cast<std::uint32_t>(directory.size()), 4);
  putLittleEndian(archive, directoryOffset, 4);
  putLittleEndian(archive, 0, 2);
  return archive;
}

// The same with every entry stored.
inline std::string storedZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::vector<ZipSpec> specs;
  for (const auto& [name, contents] : entries) specs.push_back({name, contents});
  return zipArchive(specs);
}

}  // namespace reelwright::testing
