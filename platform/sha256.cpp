/*
 * Hashes a buffer with OpenSSL's one-shot EVP_Digest and writes the digest as lower-case hex.
 */
#include "platform/sha256.h"

#include <openssl/evp.h>

namespace plat {

std::string Sha256Hex(const void* data, std::size_t length) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(data, length, digest, &size, EVP_sha256(), nullptr);
  return HexDigest(digest, size);
}

std::string HexDigest(const unsigned char* digest, std::size_t size) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(2 * size);
  for (std::size_t i = 0; i < size; ++i) {
    // High nibble first, so the byte 0xAB becomes "ab".
    out.push_back(hex[digest[i] >> 4]);
    out.push_back(hex[digest[i] & 0xF]);
  }
  return out;
}

}  // namespace plat
