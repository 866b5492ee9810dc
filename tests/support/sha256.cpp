/*
 * Computes a SHA-256 through OpenSSL's EVP interface over a repeated unit and returns it as
 * lower-case hex.
 */
#include "sha256.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace velmora::test {

std::string sha256_hex(std::string_view unit, std::size_t size) {
    if (size == std::string_view::npos || unit.empty()) size = unit.size();
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(),
                                                                      EVP_MD_CTX_free);
    EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr);
    // The chunk grows by whole copies of unit up to 64 KiB, so each full update ends on a unit
    // boundary; for example, unit "ab" with size 5 builds "ababab" and digests its first five
    // bytes, "ababa".
    std::string chunk(unit);
    while (chunk.size() < std::min<std::size_t>(size, 65536)) chunk += unit;
    for (std::size_t done = 0; done < size;) {
        const std::size_t n = std::min(chunk.size(), size - done);
        EVP_DigestUpdate(ctx.get(), chunk.data(), n);
        done += n;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx.get(), digest, &length);
    std::string hex;
    char pair[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

}  // namespace velmora::test
