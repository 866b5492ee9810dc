#pragma once
// CRC32, MD5, SHA1, SHA256 and SHA512 of a file in one streaming pass, and the checksum block of
// the attribute report.

#include <optional>
#include <string>
#include <string_view>

#include "const/colorconstants.hpp"

namespace velmora {

/// The five checksums as printed: CRC32 as 8 upper-case hex digits, digests in lower-case hex.
struct Checksums {
    std::string crc32;
    std::string md5;
    std::string sha1;
    std::string sha256;
    std::string sha512;
    bool operator==(const Checksums&) const = default;
};

/// Reads the file once in 65536-byte blocks; large files are hashed on two threads (the reads
/// and MD5/SHA1 on the caller's, SHA256/SHA512/CRC32 on a second). On failure `error_number`
/// receives the errno and the result is empty.
std::optional<Checksums> compute_checksums(const std::string& path, int* error_number = nullptr);
/// The same over bytes in memory.
Checksums compute_checksums_of(std::string_view bytes);

/// Five lines "\t" color label(9) value reset "\n", or only the failure kind's name (e.g.
/// "FileNotFoundError") when the file cannot be read.
std::string get_checksum_from_file(const std::string& path, const ColorDic& colors);
/// The colored heading "Checksum of '{file}':", a line break, the checksum text and a line break.
/// `shown_name` names the file in the header (the path when empty).
void print_checksum(const std::string& path, const ColorDic& colors,
                    std::string_view shown_name = {});

}  // namespace velmora
