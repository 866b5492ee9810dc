#pragma once
// The widths that keep the line prefixes of all inputs aligned, found by reading the files: line
// counts, the digits of the largest, and the digits of the longest line.

#include <string>

#include "domain/files.hpp"

namespace velmora {

/// Number of LF bytes + 1, read in 1 MiB chunks; 0 when unreadable. Cached (10 entries).
long long get_file_lines_sum(const std::string& path);
/// Digits of the longest line's byte length (lines end at LF, CR LF, CR); 0 when unreadable or
/// empty. Cached (10 entries).
int calc_max_line_length(const std::string& path);
/// Sets the widths of `inputs`: always the file-number width; line counts and their width with
/// `lines`; the longest-line width with `lengths`. Only called with at least one file.
void generate_file_widths(Files& inputs, bool lines, bool lengths);
/// Forgets the cached counts and lengths. The program runs once per process; a fuzz target that
/// runs it many times in one process, over new content under the same path, clears them between
/// runs.
void clear_file_width_caches();

}  // namespace velmora
