/*
 * Lists the members of a tar or zip archive through the logger. read_tar_members reads headers
 * with libarchive, accepting plain, gzip, bzip2 and xz tar, and gives up at the first unreadable
 * entry, so a damaged archive is never listed in part. Zip members come from read_zip_members.
 * display_archive tries tar first and zip second, builds a header row plus one row per member with
 * converted sizes, and logs them as aligned columns. is_listable_archive runs the same readers, so
 * calling it and then display_archive reads the file twice.
 */
#include "service/archive/archive_viewer.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>

#include "service/text/encoding.hpp"
#include "service/status/logger.hpp"
#include "service/text/text_escapes.hpp"
#include "service/archive/zip_directory.hpp"

namespace velmora {

namespace {

// The deleter frees the libarchive reader on every return path of read_tar_members, including the
// early error returns.
struct ArchiveDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveDeleter>;

std::size_t char_length(std::string_view text) {
    std::size_t count = 0;
    // Counts code points by skipping UTF-8 continuation bytes (10xxxxxx). For example, "ü" is the
    // two bytes 0xC3 0xBC, and only the first is counted; a wide character still counts as one.
    for (unsigned char c : text) count += (c & 0xC0) != 0x80;
    return count;
}

std::string ljust(const std::string& text, std::size_t width) {
    std::size_t length = char_length(text);
    // The text is padded with spaces to the width in characters; a longer text is returned whole,
    // not cut.
    return length < width ? text + std::string(width - length, ' ') : text;
}

std::string rjust(const std::string& text, std::size_t width) {
    std::size_t length = char_length(text);
    return length < width ? std::string(width - length, ' ') + text : text;
}

// Logs the rows as aligned columns: the first left-aligned, the others right-aligned.
void log_rows(const std::vector<std::vector<std::string>>& rows) {
    // The column count comes from the first row, so rows must not be empty and no row may be
    // longer than the first; display_archive always passes its header row first. For example, with
    // the header "FileSize" (8 characters) and a value "1 KB", the value is right-aligned as "
    // 1 KB".
    std::vector<std::size_t> widths(rows.front().size(), 0);
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], char_length(row[c]));
    }
    for (const auto& row : rows) {
        std::string line = ljust(row[0], widths[0]);
        for (std::size_t c = 1; c < row.size(); ++c)
            line.append(1, ' ').append(rjust(row[c], widths[c]));
        logger.info(line);
    }
}

void log_detected(const std::string& file, std::string_view kind) {
    logger.info("The file '" + visible_form(file) + "' has been detected to be a " +
                    std::string(kind) + ". ",
                "");
    logger.info("The archive contains the following files:");
}

}  // namespace

std::optional<std::vector<std::pair<std::string, long long>>> read_tar_members(
    const std::string& file) {
    // A null reader means libarchive could not allocate one.
    ArchivePtr reader(archive_read_new());
    if (!reader) return std::nullopt;
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_filter_bzip2(reader.get());
    archive_read_support_filter_xz(reader.get());
    archive_read_support_format_tar(reader.get());
    // Reads in blocks of 65536 bytes. A file whose format does not match fails here and is
    // reported only at debug level.
    if (archive_read_open_filename(reader.get(), file.c_str(), 65536) != ARCHIVE_OK) {
        const char* reason = archive_error_string(reader.get());
        logger.debug("Not a tar archive: " + std::string(reason ? reason : ""));
        return std::nullopt;
    }
    std::vector<std::pair<std::string, long long>> members;
    for (;;) {
        archive_entry* entry = nullptr;
        int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        // ARCHIVE_WARN still yields a usable header, so that entry is listed.
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
            // A damaged or cut archive is not listed at all rather than listed in part.
            const char* reason = archive_error_string(reader.get());
            logger.debug("The tar archive '" + file +
                         "' cannot be read: " + (reason ? reason : ""));
            return std::nullopt;
        }
        const char* utf8 = archive_entry_pathname_utf8(entry);
        const char* raw = archive_entry_pathname(entry);
        // The UTF-8 pathname is preferred; otherwise the raw bytes are decoded as UTF-8, with
        // replacement characters for invalid sequences.
        std::string name = utf8 ? utf8 : decode(raw ? raw : "", "utf-8", ErrorMode::REPLACE);
        if (archive_entry_filetype(entry) == AE_IFDIR) {
            while (name.size() > 1 && name.back() == '/') name.pop_back();
        }
        members.emplace_back(std::move(name), archive_entry_size(entry));
        // The member's data must be skipped before the next header can be read.
        if (archive_read_data_skip(reader.get()) != ARCHIVE_OK) {
            const char* reason = archive_error_string(reader.get());
            logger.debug("The tar archive '" + file +
                         "' cannot be read: " + (reason ? reason : ""));
            return std::nullopt;
        }
    }
    return members;
}

bool is_listable_archive(const std::string& file) {
    return read_tar_members(file).has_value() || read_zip_members(file).has_value();
}

bool display_archive(const std::string& file, const SizeConverter& size_converter) {
    // Tar is tried first; zip is read separately so that its compressed sizes can be shown.
    if (auto members = read_tar_members(file)) {
        std::vector<std::vector<std::string>> rows{{"FileName", "FileSize"}};
        for (const auto& [name, size] : *members)
            rows.push_back({visible_form(name), size_converter(size)});
        log_detected(file, "tar-file");
        log_rows(rows);
        return true;
    }
    if (auto members = read_zip_members(file)) {
        std::vector<std::vector<std::string>> rows{{"FileName", "FileSize", "CompressedFileSize"}};
        for (const auto& m : *members) {
            rows.push_back({visible_form(m.name),
                            size_converter(static_cast<long long>(m.file_size)),
                            size_converter(static_cast<long long>(m.compressed_size))});
        }
        log_detected(file, "zip-file");
        log_rows(rows);
        return true;
    }
    return false;
}

}  // namespace velmora
