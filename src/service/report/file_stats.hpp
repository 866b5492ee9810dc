#pragma once
// Sizes and times of files and directories, the compact size text used by every report, and the
// name of the failure kind behind an errno value.

#include <string>

namespace velmora {

/// Size in bytes (following symbolic links); 0 when the file cannot be queried.
long long get_file_size(const std::string& path);
/// Sum of the sizes of all regular files below `directory`, following symbolic links; an entry
/// that cannot be read counts 0 and a directory reached twice (a link cycle) is walked once.
long long get_dir_size(const std::string& directory);
/// Last modification in seconds since the epoch; 0.0 when it cannot be queried.
double get_file_mtime(const std::string& path);
/// Birth time where the file system records one, otherwise the status-change time; 0.0 on failure.
double get_file_ctime(const std::string& path);

/// "0  B", "1023.0  B", "1.5 KB", "1.07 KB", "1024.0 KB", "1.0 MB": the value in the largest
/// binary unit not above it, rounded to two decimals and written in its shortest form. Negative
/// values (which no size has) give "0  B".
std::string _convert_size(long long bytes);

/// Local date and time of a timestamp as "2024-01-05 13:45:07", with ".123456" appended only
/// when the microseconds (rounded half to even from the seconds value) are not zero.
std::string format_timestamp(double seconds);

/// The name of the failure kind of an errno value: "FileNotFoundError", "PermissionError",
/// "IsADirectoryError", ... and "OSError" for the rest.
std::string os_error_kind_name(int error_number);

}  // namespace velmora
