#pragma once
// OpenSSL's libcrypto, loaded on first use: only the checksum report needs it, and linked in,
// its tables and initialisation were the largest part of every run's start-up. The OpenSSL
// headers still give the types, so a mismatch with the library's interface shows at compile
// time.

#include <openssl/evp.h>

#include <string>

namespace velmora {

/// The libcrypto functions the program calls.
struct CryptoApi {
    decltype(&::EVP_MD_CTX_new) md_ctx_new = nullptr;
    decltype(&::EVP_MD_CTX_free) md_ctx_free = nullptr;
    decltype(&::EVP_DigestInit_ex) digest_init = nullptr;
    decltype(&::EVP_DigestUpdate) digest_update = nullptr;
    decltype(&::EVP_DigestFinal_ex) digest_final = nullptr;
    decltype(&::EVP_md5) md5 = nullptr;
    decltype(&::EVP_sha1) sha1 = nullptr;
    decltype(&::EVP_sha256) sha256 = nullptr;
    decltype(&::EVP_sha512) sha512 = nullptr;
};

/// The library the program loads.
inline constexpr const char* CRYPTO_LIBRARY_NAME = "libcrypto.so.3";

/// Opens `library` and looks up every function of CryptoApi in it; throws std::runtime_error
/// naming the library and what went wrong.
CryptoApi load_crypto_api(const std::string& library);

/// The process's libcrypto, loaded on the first call (which throws as load_crypto_api does and
/// tries again on the next call).
const CryptoApi& crypto_api();

}  // namespace velmora
