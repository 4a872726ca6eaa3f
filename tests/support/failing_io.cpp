// A library for LD_PRELOAD that makes the file I/O of a run fail as a failing disk or a machine
// short of memory makes it fail, for the end-to-end tests:
//   REELWRIGHT_FAIL_READ=NAME:N  the Nth and every later read(2) or pread(2) of a file whose
//                                path ends in NAME (the whole path, or after a "/") fails with
//                                EIO;
//   REELWRIGHT_FAIL_OPEN=NAME    opening such a file with open(2) or fopen fails with ENOMEM.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

bool endsWithName(std::string_view path, std::string_view name) {
  return path == name || (path.size() > name.size() && path.ends_with(name) &&
                          path[path.size() - name.size() - 1] == '/');
}

bool namesFile(int descriptor, std::string_view name) {
  char link[64];
  char path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
  const ssize_t size = readlink(link, path, sizeof path);
  return size > 0 && endsWithName(std::string_view(path, static_cast<std::size_t>(size)), name);
}

std::atomic<int> readsOfTheFile{0};

template <class Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

namespace {

// Whether this read of `descriptor` is one that fails.
bool readFails(int descriptor) {
  const char* setting = std::getenv("REELWRIGHT_FAIL_READ");
  if (setting == nullptr) return false;
  const std::string_view text(setting);
  const std::size_t colon = text.rfind(':');
  return colon != std::string_view::npos && namesFile(descriptor, text.substr(0, colon)) &&
         ++readsOfTheFile >= std::atoi(setting + colon + 1);
}

bool openFails(const char* path) {
  const char* name = std::getenv("REELWRIGHT_FAIL_OPEN");
  return name != nullptr && endsWithName(path, name);
}

}  // namespace

namespace {

// read(2) and pread(2) of a file named to fail fail with EIO; the rest go through.
template <class Read, class... Offset>
ssize_t readUnlessFailing(Read real, int descriptor, void* bytes, size_t size, Offset... offset) {
  if (readFails(descriptor)) {
    errno = EIO;
    return -1;
  }
  return real(descriptor, bytes, size, offset...);
}

}  // namespace

extern "C" ssize_t read(int descriptor, void* bytes, size_t size) {
  static const auto real = next<ssize_t (*)(int, void*, size_t)>("read");
  return readUnlessFailing(real, descriptor, bytes, size);
}

extern "C" ssize_t pread(int descriptor, void* bytes, size_t size, off_t offset) {
  static const auto real = next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
  return readUnlessFailing(real, descriptor, bytes, size, offset);
}

extern "C" ssize_t pread64(int descriptor, void* bytes, size_t size, off_t offset) {
  static const auto real = next<ssize_t (*)(int, void*, size_t, off_t)>("pread64");
  return readUnlessFailing(real, descriptor, bytes, size, offset);
}

namespace {

// open(2) and open64 take the mode of a file they create after the flags.
template <class Open>
int openUnlessFailing(Open real, const char* path, int flags, std::va_list more) {
  if (openFails(path)) {
    errno = ENOMEM;
    return -1;
  }
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(more, mode_t) : 0;
  return real(path, flags, mode);
}

FILE* openUnlessFailing(FILE* (*real)(const char*, const char*), const char* path,
                        const char* mode) {
  if (openFails(path)) {
    errno = ENOMEM;
    return nullptr;
  }
  return real(path, mode);
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  static const auto real = next<int (*)(const char*, int, ...)>("open");
  std::va_list more;
  va_start(more, flags);
  const int opened = openUnlessFailing(real, path, flags, more);
  va_end(more);
  return opened;
}

extern "C" int open64(const char* path, int flags, ...) {
  static const auto real = next<int (*)(const char*, int, ...)>("open64");
  std::va_list more;
  va_start(more, flags);
  const int opened = openUnlessFailing(real, path, flags, more);
  va_end(more);
  return opened;
}

extern "C" FILE* fopen(const char* path, const char* mode) {
  static const auto real = next<FILE* (*)(const char*, const char*)>("fopen");
  return openUnlessFailing(real, path, mode);
}

extern "C" FILE* fopen64(const char* path, const char* mode) {
  static const auto real = next<FILE* (*)(const char*, const char*)>("fopen64");
  return openUnlessFailing(real, path, mode);
}
