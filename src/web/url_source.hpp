#pragma once
// Web addresses as content sources (--url): the body of the response, or, when the address
// cannot be read, an error text that is shown in its place.

#include <string>
#include <string_view>

namespace velmora {

/// "Error at opening the following url:\n{url}".
std::string url_error_text(std::string_view url);

/// The response body of `url`, or the error text. An address without a scheme is read with
/// "https://" in front (and the error text then names that address). Time-outs: 4 s to connect
/// and 4 s without any data; redirects are followed.
std::string read_url(std::string_view url);

/// Like `read_url`, but the body is streamed into the existing file `path` (replacing its
/// content), so that a large response costs no memory. A failure to write the file throws
/// IoError; a failure of the transfer leaves the error text as the file's content.
void read_url_into_file(std::string_view url, const std::string& path);

}  // namespace velmora
