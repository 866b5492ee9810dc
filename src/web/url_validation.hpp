#pragma once
// Which command-line words are web addresses (with --url): a scheme http, https, ftp or ftps, a
// domain name, "localhost" or a dotted IPv4 address, an optional port and an optional path or
// query. A word without a scheme is also accepted when it is valid with "https://" in front.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

inline constexpr std::string_view DEFAULT_SCHEME = "https://";

bool is_valid_uri(std::string_view text);

/// (the words that are no addresses, the addresses as typed), each in input order.
std::pair<std::vector<std::string>, std::vector<std::string>> sep_valid_urls(
    const std::vector<std::string>& words);

}  // namespace velmora
