// A library for LD_PRELOAD that makes the file I/O of a run fail as a failing disk or a machine
// short of memory makes it fail, for the end-to-end tests:
//   REELWRIGHT_FAIL_READ=NAME:N  the Nth and every later read(2) of a file whose path ends in
//                                NAME (the whole path, or after a "/") fails with EIO;
//   REELWRIGHT_FAIL_OPEN=NAME    opening such a file with fopen fails with ENOMEM.
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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

extern "C" ssize_t read(int descriptor, void* bytes, size_t size) {
  static const auto real = next<ssize_t (*)(int, void*, size_t)>("read");
  if (const char* setting = std::getenv("REELWRIGHT_FAIL_READ")) {
    const std::string_view text(setting);
    const std::size_t colon = text.rfind(':');
    if (colon != std::string_view::npos && namesFile(descriptor, text.substr(0, colon)) &&
        ++readsOfTheFile >= std::atoi(setting + colon + 1)) {
      errno = EIO;
      return -1;
    }
  }
  return real(descriptor, bytes, size);
}

namespace {

FILE* openUnlessFailing(FILE* (*real)(const char*, const char*), const char* path,
                        const char* mode) {
  const char* name = std::getenv("REELWRIGHT_FAIL_OPEN");
  if (name != nullptr && endsWithName(path, name)) {
    errno = ENOMEM;
    return nullptr;
  }
  return real(path, mode);
}

}  // namespace

extern "C" FILE* fopen(const char* path, const char* mode) {
  static const auto real = next<FILE* (*)(const char*, const char*)>("fopen");
  return openUnlessFailing(real, path, mode);
}

extern "C" FILE* fopen64(const char* path, const char* mode) {
  static const auto real = next<FILE* (*)(const char*, const char*)>("fopen64");
  return openUnlessFailing(real, path, mode);
}
