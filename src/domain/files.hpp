#pragma once
// The input files of a run: display names, the temporary files that stand for other sources, and
// the widths derived from all files together that keep line prefixes aligned.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

class File {
  public:
    File(std::string path, std::string displayname)
        : path(std::move(path)), displayname(std::move(displayname)) {}

    void set_contains_queried(bool value) { contains_queried = contains_queried || value; }
    void set_plaintext(bool value = false) { plaintext = value; }
    void set_file_size(long long size) { file_size = size; }
    bool operator==(const File& other) const { return path == other.path; }

    std::string path;
    std::string displayname;
    long long file_size = -1;
    bool contains_queried = false;
    bool plaintext = true;
};

class Files {
  public:
    std::string get_file_display_name(const std::string& path) const;
    void set_temp_file_stdin(const std::string& path) { temp_stdin_ = path; }
    /// Standard input is printed as it arrives, with no file standing for it: `path` only names
    /// it among the inputs and is never opened.
    void set_streamed_stdin(const std::string& path) {
        temp_stdin_ = path;
        streamed_stdin_ = true;
    }
    bool is_streamed_stdin(std::size_t index) const {
        return streamed_stdin_ && files.at(index).path == *temp_stdin_;
    }
    void set_temp_file_echo(const std::string& path) { temp_echo_ = path; }
    void set_temp_files_url(const std::map<std::string, std::string>& path_to_url) {
        temp_url_ = path_to_url;
    }
    /// `path` is a temporary copy of `original`, an input that can be read only once (a FIFO,
    /// a device): it is shown under the original's name.
    void set_temp_file_copy(const std::string& path, const std::string& original) {
        temp_copy_[path] = original;
    }
    /// The input a temporary copy stands for, or nullptr when `path` is no such copy.
    const std::string* copied_input(const std::string& path) const {
        auto it = temp_copy_.find(path);
        return it == temp_copy_.end() ? nullptr : &it->second;
    }
    bool is_temp_file(std::size_t index) const;
    void set_files(const std::vector<std::string>& paths);

    File& operator[](std::size_t i) { return files[i]; }
    const File& operator[](std::size_t i) const { return files[i]; }
    std::size_t size() const { return files.size(); }
    bool empty() const { return files.empty(); }
    std::vector<File>::iterator begin() { return files.begin(); }
    std::vector<File>::iterator end() { return files.end(); }
    std::vector<File>::const_iterator begin() const { return files.begin(); }
    std::vector<File>::const_iterator end() const { return files.end(); }

    std::vector<File> files;
    /// The widths derived from all files together (see generate_file_widths).
    int file_number_place_holder = 0;
    std::map<std::string, long long> all_files_lines;
    int all_line_number_place_holder = 0;
    int file_line_length_place_holder = 0;

  private:
    std::optional<std::string> temp_stdin_;
    bool streamed_stdin_ = false;
    std::optional<std::string> temp_echo_;
    std::map<std::string, std::string> temp_url_;
    std::map<std::string, std::string> temp_copy_;
};

/// Number of decimal digits of a non-negative number.
int digit_count(long long value);

}  // namespace velmora
