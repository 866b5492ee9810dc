#pragma once
// Line prefixes for -n (line numbers), -l (line lengths) and --fp/--FP (file names). Numbers are
// right-aligned to widths computed once over all input files, so that columns line up across
// files; in the REPL the widths are 0 and no blanks are added.

#include <string>
#include <string_view>

#include "app_context.hpp"

namespace velmora {

#ifdef _WIN32
inline constexpr std::string_view FILE_URI_PREFIX = "file:///";
#else
inline constexpr std::string_view FILE_URI_PREFIX = "file://";
#endif

/// The line-number prefix: "N.   L) " with several files, "   L) " with one, and the number
/// left-aligned without ")" when --fp will put the file name in front of it.
std::string get_line_prefix(const AppContext& ctx, long long line_number, long long file_number);

struct PrefixTemplate;

/// Writes the line-number prefixes of one file's consecutive lines with one template lookup,
/// for the paths that number many lines in a row.
class LinePrefixWriter {
  public:
    LinePrefixWriter(const AppContext& ctx, long long file_number);
    /// Appends the prefix of the line; returns the offset in `out` just after the line number.
    std::size_t append(std::string& out, long long line_number) const;

  private:
    const PrefixTemplate* template_;
    long long file_number_;
};

/// The prefixes of consecutive lines, counted up in place like an odometer: the hot loop of
/// numbering a large file copies one ready prefix per line instead of formatting a number.
class CountingPrefix {
  public:
    CountingPrefix(const LinePrefixWriter& writer, long long first_number);
    std::string_view text() const { return text_; }
    /// The prefix of the next line.
    void advance();

  private:
    void rebuild();

    const LinePrefixWriter& writer_;
    long long number_;
    std::string text_;
    std::size_t digits_begin_ = 0;
    std::size_t digits_end_ = 0;
};

/// `prev_prefix` followed by "[L] ", L being the line's length in characters without its
/// escape sequences (with --nocolor the sequences count).
std::string get_line_length_prefix(const AppContext& ctx, const std::string& prev_prefix,
                                   const std::string& line);

/// The file-name prefix of the file at `file_index` (negative: the REPL, no change). With -n
/// (and not as hyperlink) the name goes in front of the number as "name:".
std::string get_file_prefix(const AppContext& ctx, const std::string& prev_prefix,
                            long long file_index, bool hyperlink = false);

/// Empties the memoized prefix templates (the REPL does so when its colors change).
void clear_prefix_caches();

}  // namespace velmora
