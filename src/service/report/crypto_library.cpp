/*
 * Looks up each digest function of the OpenSSL libcrypto by name into a CryptoApi at run time, and
 * keeps one process-wide copy that is made on the first call to crypto_api.
 */
#include "service/report/crypto_library.hpp"

#include "service/io/shared_library.hpp"

namespace velmora {

CryptoApi load_crypto_api(const std::string& library) {
    const SharedLibrary crypto(library, "libcrypto", "checksums", "libssl3");
    CryptoApi api;
    // Each member is typed from the OpenSSL header declaration, so the name looked up and the
    // pointer type it is stored as come from the same symbol.
    crypto.resolve("EVP_MD_CTX_new", api.md_ctx_new);
    crypto.resolve("EVP_MD_CTX_free", api.md_ctx_free);
    crypto.resolve("EVP_DigestInit_ex", api.digest_init);
    crypto.resolve("EVP_DigestUpdate", api.digest_update);
    crypto.resolve("EVP_DigestFinal_ex", api.digest_final);
    crypto.resolve("EVP_md5", api.md5);
    crypto.resolve("EVP_sha1", api.sha1);
    crypto.resolve("EVP_sha256", api.sha256);
    crypto.resolve("EVP_sha512", api.sha512);
    return api;
}

const CryptoApi& crypto_api() {
    return load_once<CryptoApi>([] { return load_crypto_api(CRYPTO_LIBRARY_NAME); });
}

}  // namespace velmora
