#pragma once
// Outputs of the program recorded once, kept as digests in a file beside the tests, so that a
// change in any byte of a large output is caught without storing the output itself.

#include <map>
#include <string>

#include "run_binary.hpp"

namespace velmora::test {

class StoredOutputs {
  public:
    /// Reads `path`: one line per record, "label<TAB>size<TAB>digest".
    explicit StoredOutputs(const std::string& path);
    /// Expects `result` (its output, messages and status) to be the one stored under `label`.
    /// A difference or a missing record fails with the line that would store `result`.
    void expect(const std::string& label, const RunResult& result) const;

  private:
    std::string path_;
    std::map<std::string, std::string> records_;  // label -> "size<TAB>digest"
};

}  // namespace velmora::test
