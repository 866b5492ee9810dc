/*
 * Identifies a file type by comparing the file's bytes, written as upper-case hex, with the
 * signatures of a JSON table. The table is parsed once on first use and shared under a mutex until
 * set_table_path drops it. read_signature reads the first 348 bytes, then tries each entry's
 * signatures in table order, reading more bytes when one needs them: into the common buffer up to
 * 1 MiB, or as a separate window beyond that. The first matching signature decides an entry. An
 * entry with the file's own extension becomes the primary answer, and the others are listed after
 * it, longest signature first.
 */
#include "service/io/io_posix.hpp"
#include "service/report/signatures.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "service/io/executable_path.hpp"

namespace velmora {

namespace {

constexpr std::size_t LEADING_BYTES = 348;
// Bytes beyond the leading ones that we keep in memory while checking; signatures further away
// are read on their own, so a table entry with a huge offset never makes us load the file.
constexpr std::size_t MAX_BUFFERED = 1 << 20;

struct Signature {
    std::size_t offset;
    std::string hex;
};

struct Entry {
    std::string extension;
    std::string mime;
    std::vector<Signature> signs;
};

using Table = std::vector<Entry>;

std::optional<std::string> g_table_override;
// Held as a shared pointer, so a caller keeps its table even while set_table_path drops the global
// one.
std::shared_ptr<const Table> g_table;
std::mutex g_mutex;

// "512,FFD8" gives offset 512 and hex "FFD8", taken as written. Text with no comma, an empty
// offset or a non-digit is rejected. Digits stop being accepted once the offset passes 2^40, which
// keeps it from overflowing.
std::optional<Signature> parse_signature(const std::string& text) {
    auto comma = text.find(',');
    if (comma == std::string::npos || comma == 0) return std::nullopt;
    std::size_t offset = 0;
    for (std::size_t i = 0; i < comma; ++i) {
        char c = text[i];
        if (c < '0' || c > '9' || offset > (std::size_t{1} << 40)) return std::nullopt;
        offset = offset * 10 + static_cast<std::size_t>(c - '0');
    }
    return Signature{offset, text.substr(comma + 1)};
}

std::shared_ptr<const Table> load_table(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    // Parses without exceptions: malformed JSON comes back discarded, and the table is then
    // reported as not loaded.
    nlohmann::ordered_json json = nlohmann::ordered_json::parse(in, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return nullptr;
    auto table = std::make_shared<Table>();
    // ordered_json keeps the file's key order, which becomes the checking order and the order of
    // the listed matches.
    for (auto it = json.begin(); it != json.end(); ++it) {
        const auto& value = it.value();
        if (!value.is_object()) continue;
        Entry entry;
        entry.extension = it.key();
        auto mime = value.find("mime");
        if (mime != value.end() && mime->is_string()) entry.mime = mime->get<std::string>();
        auto signs = value.find("signs");
        if (signs != value.end() && signs->is_array()) {
            for (const auto& s : *signs) {
                if (!s.is_string()) continue;
                // Signatures that do not parse are dropped; the entry is still kept, even with no
                // signatures.
                if (auto sig = parse_signature(s.get<std::string>())) entry.signs.push_back(*sig);
            }
        }
        table->push_back(std::move(entry));
    }
    return table;
}

std::shared_ptr<const Table> get_table() {
    std::lock_guard lock(g_mutex);
    // A failed load leaves the pointer empty, so the next call tries the file again.
    if (!g_table) g_table = load_table(Signatures::table_path());
    return g_table;
}

void append_hex(std::string& hex, const unsigned char* data, std::size_t size) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < size; ++i) {
        // High nibble first, so byte 0x4D becomes "4D".
        hex += DIGITS[data[i] >> 4];
        hex += DIGITS[data[i] & 0xF];
    }
}

// Reads up to `size` bytes at `offset` as upper-case hex; errno is kept on failure.
bool read_hex_at(int fd, std::size_t offset, std::size_t size, std::string& hex) {
    std::vector<unsigned char> buffer(size);
    std::size_t filled = 0;
    while (filled < size) {
        ssize_t n =
            ::pread(fd, buffer.data() + filled, size - filled, static_cast<off_t>(offset + filled));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // Zero bytes means end of file. A result shorter than requested is how callers detect the
        // end.
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    // Only the bytes actually read are appended.
    append_hex(hex, buffer.data(), filled);
    return true;
}

using FileHandle = io_posix::FileDescriptor;

struct Option {
    std::string text;
    std::size_t length;
};

}  // namespace

// "dir/archive.tar.gz" gives "gz". Leading dots are dropped first, so ".bashrc" and "..." give the
// empty text.
std::string file_extension(std::string_view path) {
    auto slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto first = name.find_first_not_of('.');
    if (first == std::string_view::npos) return "";
    name.remove_prefix(first);
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return "";
    return std::string(name.substr(dot + 1));
}

bool Signatures::match(std::string_view file_hex, std::string_view signature_hex) {
    // An odd-length signature never matches, and neither does file hex shorter than the signature.
    if (signature_hex.size() % 2 != 0 || file_hex.size() < signature_hex.size()) return false;
    for (std::size_t i = 0; i < signature_hex.size(); i += 2) {
        if (signature_hex[i] == '?' && signature_hex[i + 1] == '?') continue;
        if (signature_hex[i] != file_hex[i] || signature_hex[i + 1] != file_hex[i + 1])
            return false;
    }
    return true;
}

void Signatures::set_table_path(std::optional<std::string> path) {
    std::lock_guard lock(g_mutex);
    g_table_override = std::move(path);
    // Dropping the table makes the next lookup load from the new path.
    g_table.reset();
}

std::string Signatures::table_path() {
    if (g_table_override) return *g_table_override;
    std::string exe = executable_path();
    if (!exe.empty()) {
        // Looks beside the executable first: for /usr/bin/prog it checks /usr/bin/<resource
        // dir>/signatures.json.
        std::string dir = exe.substr(0, exe.rfind('/'));
        std::string installed = dir + "/" + VELMORA_RES_RELDIR + "/signatures.json";
        struct stat st;
        if (::stat(installed.c_str(), &st) == 0) return installed;
    }
    return std::string(VELMORA_SOURCE_RES_DIR) + "/signatures.json";
}

std::string Signatures::read_signature(const std::string& path) {
    auto table = get_table();
    // Non-blocking, so that a named pipe without a writer gives no bytes instead of a hang.
    FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    std::string hex;
    // errno from the failed open or read gives the reason text.
    if (file.get() < 0 || !read_hex_at(file.get(), 0, LEADING_BYTES, hex)) {
        return std::string("lookup failed: ") + std::strerror(errno);
    }
    // File errors are checked before table errors, so an unreadable file reports its own reason.
    if (!table) return "lookup failed: Signatures not loaded";

    const std::string extension = file_extension(path);
    // Fewer than 348 bytes read means the whole file is already in the buffer.
    bool at_end = hex.size() < 2 * LEADING_BYTES;
    std::optional<std::string> primary;
    std::vector<Option> secondary;
    std::set<std::string> matched;
    for (const auto& entry : *table) {
        for (const auto& sign : entry.signs) {
            // Two hex characters per byte: offset 4 starts at character 8.
            const std::size_t start = 2 * sign.offset;
            const std::size_t needed = start + sign.hex.size();
            bool found = false;
            if (needed <= hex.size()) {
                found = match(std::string_view(hex).substr(start), sign.hex);
            } else if (!at_end && needed / 2 <= MAX_BUFFERED) {
                // Extend the buffered bytes up to what this signature needs.
                std::size_t have = hex.size() / 2;
                // With 348 bytes buffered, a signature at offset 400 with 8 hex characters needs
                // 808 characters, so 404 − 348 = 56 more bytes are read.
                std::size_t want = (needed + 1) / 2 - have;
                if (!read_hex_at(file.get(), have, want, hex)) break;
                // A short read marks the end of file, and later signatures past it are not read.
                at_end = hex.size() / 2 < have + want;
                found =
                    needed <= hex.size() && match(std::string_view(hex).substr(start), sign.hex);
            } else if (!at_end) {
                std::string window;
                if (read_hex_at(file.get(), sign.offset, (sign.hex.size() + 1) / 2, window)) {
                    found = match(window, sign.hex);
                }
            }
            if (!found) continue;
            std::string option = entry.mime + " (" + entry.extension + ")";
            if (entry.extension == extension) {
                primary = option;
            } else if (!(matched.count(sign.hex) && !secondary.empty())) {
                secondary.push_back({option, sign.hex.size()});
            }
            matched.insert(sign.hex);
            // Only the first matching signature of each entry counts.
            break;
        }
    }
    // Stable, so entries whose signatures are equally long keep table order.
    std::stable_sort(secondary.begin(), secondary.end(),
                     [](const Option& a, const Option& b) { return a.length > b.length; });
    std::string others;
    for (std::size_t i = 0; i < secondary.size(); ++i) {
        if (i) others += ';';
        others += secondary[i].text;
    }
    // For example "image/png (png) [application/x (bin);text/y (txt)]".
    if (primary && !secondary.empty()) return *primary + " [" + others + "]";
    if (primary) return *primary;
    if (!secondary.empty()) return "[" + others + "]";
    return "-";
}

}  // namespace velmora
