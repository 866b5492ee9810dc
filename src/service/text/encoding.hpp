#pragma once
// Text encodings chosen by name, with the error modes strict, replace and ignore. Internally all
// text is UTF-8; bytes are decoded once at input and encoded once at output. UTF-8 has a fast
// path of its own; every other encoding goes through ICU converters.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "domain/errors.hpp"

namespace velmora {

enum class ErrorMode { STRICT, REPLACE, IGNORE };

/// "strict", "replace" or "ignore"; any other name counts as strict.
ErrorMode error_mode_from_name(std::string_view name);
std::string_view error_mode_name(ErrorMode mode);

/// An encoding name that no converter knows (kind "LookupError", message "unknown encoding: X").
class LookupError : public VelmoraError {
  public:
    explicit LookupError(std::string_view name)
        : VelmoraError("LookupError", "unknown encoding: " + std::string(name)) {}
};

/// Bytes that cannot be decoded in strict mode (kind "UnicodeDecodeError").
class UnicodeDecodeError : public VelmoraError {
  public:
    explicit UnicodeDecodeError(const std::string& message)
        : VelmoraError("UnicodeDecodeError", message) {}
};

/// Text that cannot be encoded in strict mode (kind "UnicodeEncodeError").
class UnicodeEncodeError : public VelmoraError {
  public:
    explicit UnicodeEncodeError(const std::string& message)
        : VelmoraError("UnicodeEncodeError", message) {}
};

/// Whether a converter knows the name (names and aliases, e.g. utf8, latin-1, cp1252, utf-16-le).
bool is_known_encoding(std::string_view name);
/// Names that enc= accepts, for shell completions: our own names (utf-8, utf-8-sig, latin-1, ...)
/// and every ICU converter by its canonical, IANA and MIME name; lower case, sorted, without
/// repeats, and only names made of letters, digits and "._+-". Other aliases are accepted too but
/// not listed.
std::vector<std::string> known_encoding_names();
/// Whether the name stands for UTF-8 (the fast path).
bool is_utf8_name(std::string_view name);

/// Decodes bytes into UTF-8 text. Throws LookupError or (strict) UnicodeDecodeError.
std::string decode(std::string_view bytes, std::string_view encoding,
                   ErrorMode mode = ErrorMode::STRICT);
/// Decodes `data` in place: afterwards it holds the UTF-8 text. Valid UTF-8 in a UTF-8 encoding is
/// left untouched (no copy), which makes reading large files cheap. On a strict failure `data`
/// is unchanged.
void decode_inplace(std::string& data, std::string_view encoding,
                    ErrorMode mode = ErrorMode::STRICT);
/// Encodes UTF-8 text. Throws LookupError or (strict) UnicodeEncodeError.
std::string encode(std::string_view text, std::string_view encoding,
                   ErrorMode mode = ErrorMode::STRICT);

/// Incremental encoder for text written in pieces: encodings whose encoder starts with a
/// byte-order mark (utf-16, utf-32, utf-8-sig) write it before the first piece only, so that the
/// pieces joined are the bytes of the whole text encoded at once.
class StreamEncoder {
  public:
    /// Where a failure's position is counted from.
    enum class Positions {
        IN_PIECE,  ///< each piece is a text of its own (a write to a stream)
        IN_WHOLE,  ///< the pieces are one text cut anywhere (a file copied a read at a time)
    };
    StreamEncoder(std::string_view encoding, ErrorMode mode,
                  Positions positions = Positions::IN_PIECE);
    /// The bytes of `text`, the next piece; the mark goes with the first call, even an empty one.
    std::string encode(std::string_view text);

  private:
    std::string encoding_;
    ErrorMode mode_;
    bool started_ = false;
    // the text encoded so far, so that a failure names its position in the whole text
    std::size_t bytes_before_ = 0;
    std::size_t chars_before_ = 0;
    bool counts_ = false;
    bool counts_characters_ = false;
};

/// Incremental decoder: a character split across two pieces is decoded whole.
class StreamDecoder {
  public:
    StreamDecoder(std::string_view encoding, ErrorMode mode);
    ~StreamDecoder();
    StreamDecoder(const StreamDecoder&) = delete;
    StreamDecoder& operator=(const StreamDecoder&) = delete;
    /// Appends the decoded text of `bytes` to `out`; `last` marks the final piece (an incomplete
    /// character left at its end is then an error). Positions in failure messages count from the
    /// first byte of the first piece.
    void feed(std::string_view bytes, bool last, std::string& out);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace velmora
