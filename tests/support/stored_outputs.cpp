#include "stored_outputs.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdio>
#include <fstream>
#include <memory>

namespace velmora::test {

std::string sha256_hex(std::string_view bytes) {
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(),
                                                                      EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr);
    EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size());
    EVP_DigestFinal_ex(ctx.get(), digest, &length);
    std::string hex;
    char pair[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

StoredOutputs::StoredOutputs(const std::string& path) : path_(path) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
        records_[line.substr(0, tab)] = line.substr(tab + 1);
    }
}

void StoredOutputs::expect(const std::string& label, const RunResult& result) const {
    // The messages and the status take part in the digest, so that they are checked too.
    const std::string record =
        std::to_string(result.out.size()) + "\t" +
        sha256_hex(result.out + '\0' + result.err + '\0' + std::to_string(result.status));
    const auto found = records_.find(label);
    if (found == records_.end()) {
        ADD_FAILURE() << "no record in " << path_ << " for this output; to store it:\n"
                      << label << "\t" << record;
        return;
    }
    EXPECT_EQ(found->second, record)
        << label << ": the output differs from the one stored (stored size, then digest first)\n"
        << "messages: " << result.err << "status: " << result.status;
}

}  // namespace velmora::test
