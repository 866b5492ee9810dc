/*
 * Loads label-to-record lines from a file and checks a run's result against them with gtest; each
 * record is the stdout size plus a SHA-256 of stdout, stderr and the status, joined by NUL bytes.
 */
#include "stored_outputs.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "sha256.hpp"

namespace velmora::test {

StoredOutputs::StoredOutputs(const std::string& path) : path_(path) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t tab = line.find('\t');
        // Blank lines, lines starting with '#' and lines without a tab are skipped; a repeated
        // label keeps its last record, and a missing file leaves no records.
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
