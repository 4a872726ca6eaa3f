// Windows: handles opened by wide path, ReadFile and WriteFile, shared as the C library shares
// the files it opens.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

#include "io/system_file.h"

namespace reelwright::io::system {
namespace {

HANDLE handleOf(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

FileHandle fileOf(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? kNoFile : reinterpret_cast<FileHandle>(handle);
}

// The most bytes asked of one call: ReadFile and WriteFile count in 32 bits.
constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;

DWORD countFor(std::size_t size) {
  return static_cast<DWORD>(size < kMostAtOnce ? size : kMostAtOnce);
}

// What a read that failed with `error` gave: the end of a file or of a pipe whose writer has
// gone, or a failure.
std::int64_t failedRead(DWORD error) {
  return error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE ? 0 : -1;
}

}  // namespace

std::filesystem::path pathOf(const std::string& path) {
  if (path.empty()) return {};
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), wide.data(), size);
  return std::filesystem::path(wide);
}

std::string spelling(const std::filesystem::path& path) {
  std::wstring wide = path.wstring();
  for (wchar_t& c : wide) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  // Back to bytes as UTF-16 code units: only compared, never shown.
  return std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t));
}

FileHandle openToRead(const std::filesystem::path& path, bool& outOfMemory) {
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const DWORD error = GetLastError();
  outOfMemory = handle == INVALID_HANDLE_VALUE &&
                (error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY);
  return fileOf(handle);
}

FileHandle openToWrite(const std::filesystem::path& path) {
  return fileOf(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool closeFile(FileHandle file) { return CloseHandle(handleOf(file)) != 0; }

std::optional<std::uint64_t> regularFileSize(FileHandle file) {
  LARGE_INTEGER size{};
  if (GetFileType(handleOf(file)) != FILE_TYPE_DISK || GetFileSizeEx(handleOf(file), &size) == 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(size.QuadPart);
}

std::int64_t readSome(FileHandle file, char* bytes, std::size_t size) {
  DWORD got = 0;
  if (ReadFile(handleOf(file), bytes, countFor(size), &got, nullptr) == 0) {
    return failedRead(GetLastError());
  }
  return got;
}

std::int64_t readSomeAt(FileHandle file, std::uint64_t offset, char* bytes, std::size_t size) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (ReadFile(handleOf(file), bytes, countFor(size), &got, &at) == 0) {
    return failedRead(GetLastError());
  }
  return got;
}

bool seekTo(FileHandle file, std::uint64_t offset) {
  LARGE_INTEGER to{};
  to.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(handleOf(file), to, nullptr, FILE_BEGIN) != 0;
}

bool writeAll(FileHandle file, const char* bytes, std::size_t size) {
  while (size > 0) {
    DWORD put = 0;
    if (WriteFile(handleOf(file), bytes, countFor(size), &put, nullptr) == 0 || put == 0) {
      return false;
    }
    bytes += put;
    size -= put;
  }
  return true;
}

}  // namespace reelwright::io::system
