/* The web page's inflate on its own: zlib compiled to WebAssembly as the page's module has it,
   inflating a raw deflate stream into 1 MiB blocks and taking the CRC-32 of each, as a BK2's
   log is read. */
#include <emscripten.h>
#include <stdlib.h>
#include <zlib.h>

EMSCRIPTEN_KEEPALIVE unsigned long inflateAll(const unsigned char* in, unsigned long size) {
  static unsigned char out[1 << 20];
  z_stream stream = {0};
  unsigned long total = 0, crc = 0;
  int result;
  if (inflateInit2(&stream, -15) != Z_OK) return 0;
  stream.next_in = (unsigned char*)in;
  stream.avail_in = (unsigned)size;
  do {
    stream.next_out = out;
    stream.avail_out = sizeof out;
    result = inflate(&stream, Z_NO_FLUSH);
    crc = crc32(crc, out, (unsigned)(sizeof out - stream.avail_out));
    total += sizeof out - stream.avail_out;
  } while (result == Z_OK);
  inflateEnd(&stream);
  return result == Z_STREAM_END ? total : 0;
}
