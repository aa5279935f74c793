// SHA-256 digests written as lower-case hex, as the transcript and the simulated printer
// report firmware data.
#pragma once

#include <cstddef>
#include <string>

namespace plat {

std::string Sha256Hex(const void* data, std::size_t length);
// A finished digest's bytes as lower-case hex.
std::string HexDigest(const unsigned char* digest, std::size_t size);

}  // namespace plat
