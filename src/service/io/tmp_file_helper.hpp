#pragma once
// Creates and remembers the temporary files of one invocation so that they can be removed at
// the end, also after a failure.

#include <string>
#include <vector>

namespace velmora {

class TmpFileHelper {
public:
    TmpFileHelper() = default;
    TmpFileHelper(const TmpFileHelper&) = delete;
    TmpFileHelper& operator=(const TmpFileHelper&) = delete;

    /// Creates a new, empty file with a unique name in the system's temporary directory.
    std::string generate_temp_file_name();
    const std::vector<std::string>& get_generated_temp_files() const { return tmp_files_; }

private:
    std::vector<std::string> tmp_files_;
};

}  // namespace velmora
