#pragma once
// A temporary folder for one test, removed with everything in it at the end.

#include <filesystem>
#include <string>
#include <string_view>

namespace velmora::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    /// Writes `content` (bytes) to `name` inside the folder and returns the full path.
    std::string write(const std::string& name, std::string_view content) const;
    std::string read(const std::string& name) const;
    /// Sets the modification time of `name` to `seconds` in the past.
    void age(const std::string& name, int seconds = 60) const;
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

}  // namespace velmora::test
