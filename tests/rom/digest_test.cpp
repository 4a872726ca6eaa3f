/*
 * Checks MD5 and SHA-1 digests against published values, then that feeding a message in parts
 * changes nothing. Expected values are written in hex and turned into raw bytes, the form finish()
 * returns. Each message gets its own Digest: the constructor fixes the algorithm, add() takes the
 * bytes in order and finish() comes last.
 */
#include "rom/digest.h"

#include <gtest/gtest.h>

#include <string>

#include "text/checksum.h"

namespace reelwright::rom {
namespace {

std::string bytesOf(std::string_view hex) { return text::hexToBytes(hex).bytes; }

struct Vector {
  Algorithm algorithm;
  std::string message;
  std::string_view digest;
};

// RFC 1321's test suite for MD5 and FIPS 180's examples for SHA-1.
TEST(Digest, StandardVectors) {
  // Some lengths reach the edges of the padding in 64-byte blocks: after 56 or 62 bytes the end
  // mark and 8-byte length no longer fit, so another block is needed, and 1000000 bytes are 15625
  // whole blocks, which leaves a last block of padding alone.
  const Vector vectors[] = {
      {Algorithm::md5, "", "d41d8cd98f00b204e9800998ecf8427e"},
      {Algorithm::md5, "a", "0cc175b9c0f1b6a831c399e269772661"},
      {Algorithm::md5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
      {Algorithm::md5, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {Algorithm::md5, "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {Algorithm::md5, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {Algorithm::md5,
       "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      {Algorithm::sha1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {Algorithm::sha1, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {Algorithm::sha1, std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const Vector& vector : vectors) {
    Digest digest(vector.algorithm);
    digest.add(vector.message);
    EXPECT_EQ(digest.finish(), bytesOf(vector.digest)) << vector.message.substr(0, 20);
  }
}

// A message fed in pieces of every size gives the digest of the whole.
TEST(Digest, PiecesMakeTheWhole) {
  std::string message;
  for (int i = 0; i < 1000; ++i) message.push_back(static_cast<char>(i * 7));
  for (const Algorithm algorithm : {Algorithm::md5, Algorithm::sha1}) {
    Digest whole(algorithm);
    whole.add(message);
    const std::string expected = whole.finish();
    // Sizes on and beside the 64-byte block; 999 leaves a last piece of one byte, as substr clamps
    // to what remains.
    for (std::size_t piece : {1U, 63U, 64U, 65U, 999U}) {
      Digest pieces(algorithm);
      for (std::size_t at = 0; at < message.size(); at += piece) {
        pieces.add(std::string_view(message).substr(at, piece));
      }
      EXPECT_EQ(pieces.finish(), expected) << piece;
    }
  }
}

}  // namespace
}  // namespace reelwright::rom
