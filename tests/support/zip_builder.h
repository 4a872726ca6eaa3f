// Test support: a zip archive of stored entries built in memory, as a BK2 movie is kept.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace reelwright::testing {

inline void putLittleEndian(std::string& bytes, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The bytes of a zip archive holding `entries` (name, contents) stored, in the order given.
inline std::string storedZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string archive, directory;
  for (const auto& [name, contents] : entries) {
    const auto crc = static_cast<std::uint32_t>(crc32(
        0, reinterpret_cast<const Bytef*>(contents.data()), static_cast<uInt>(contents.size())));
    const auto size = static_cast<std::uint32_t>(contents.size());
    const auto offset = static_cast<std::uint32_t>(archive.size());
    const auto nameSize = static_cast<std::uint32_t>(name.size());
    // Local header: signature, version, flags, method, time, date, CRC, sizes, name, extra.
    putLittleEndian(archive, 0x04034b50, 4);
    for (const std::uint32_t field : {20U, 0U, 0U, 0U, 0U}) putLittleEndian(archive, field, 2);
    for (const std::uint32_t field : {crc, size, size}) putLittleEndian(archive, field, 4);
    putLittleEndian(archive, nameSize, 2);
    putLittleEndian(archive, 0, 2);
    archive += name + contents;
    // Directory entry: the same, with the comment, disk, attributes and the header's offset.
    putLittleEndian(directory, 0x02014b50, 4);
    for (const std::uint32_t field : {20U, 20U, 0U, 0U, 0U, 0U})
      putLittleEndian(directory, field, 2);
    for (const std::uint32_t field : {crc, size, size}) putLittleEndian(directory, field, 4);
    for (const std::uint32_t field : {nameSize, 0U, 0U, 0U, 0U})
      putLittleEndian(directory, field, 2);
    putLittleEndian(directory, 0, 4);
    putLittleEndian(directory, offset, 4);
    directory += name;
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

}  // namespace reelwright::testing
