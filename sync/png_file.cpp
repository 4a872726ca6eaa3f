// SPDX-License-Identifier: GPL-2.0-or-later
#include "sync/png_file.h"

#include <png.h>

#include <csetjmp>

namespace reelwright::sync {
namespace {

// Encodes a frame of palette indexes with libpng into an io::Sink. writePng sets up the header and
// palette and passes the rows one by one; libpng hands the encoded bytes to writeBytes. A failed
// sink write is noted in this struct and told by writePng's result at the end, while libpng's own
// errors jump back to its setjmp.
struct Writing {
  io::Sink& file;
  bool failed = false;
};

void writeBytes(png_structp png, png_bytep bytes, png_size_t size) {
  auto* writing = static_cast<Writing*>(png_get_io_ptr(png));
  if (!writing->file.write(reinterpret_cast<const char*>(bytes), size)) writing->failed = true;
}

// Given because libpng would otherwise use its default flush, which takes the io pointer for a C
// FILE.
void flushNothing(png_structp) {}

}  // namespace

bool writePng(io::Sink& file, const std::uint8_t* pixels, int width, int height,
              const Colours& colours) {
  Writing writing{file};
  // With no error functions given, libpng's default handler makes the long jump that setjmp below
  // catches.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // libpng reports its errors by a long jump here; nothing below owns memory of its own.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &writing, writeBytes, flushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color palette[256];
  for (int i = 0; i < 256; ++i) {
    palette[i] = {colours[static_cast<std::size_t>(i)][0], colours[static_cast<std::size_t>(i)][1],
                  colours[static_cast<std::size_t>(i)][2]};
  }
  png_set_PLTE(png, info, palette, 256);
  png_write_info(png, info);
  // One byte a pixel and no padding: row y starts at y * width, so `pixels` must hold width *
  // height bytes.
  for (int y = 0; y < height; ++y) {
    // libpng takes rows as writable; it does not write to them.
    png_write_row(png, const_cast<png_bytep>(pixels + static_cast<std::ptrdiff_t>(y) * width));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return !writing.failed;
}

}  // namespace reelwright::sync
