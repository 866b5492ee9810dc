/*
 * Converts between bytes in a named encoding and the program's UTF-8 text, either in one go
 * (decode, decode_inplace, encode) or piece by piece (StreamDecoder, StreamEncoder). Every entry
 * point first resolves the name through resolve, which caches a Codec per typed name behind a
 * mutex. The Codec sends work to the own UTF-8 path, to the BOM-driven utf-16/utf-32 kinds, or to
 * a general ICU converter. ICU converters work on UTF-16, so decoded output passes through
 * Utf16Sink into UTF-8, and text to be encoded is first turned into UTF-16. The error mode is
 * applied where each fault is found: strict throws with the position in the whole input, replace
 * writes U+FFFD or '?', and ignore drops the fault.
 */
#include "service/text/encoding.hpp"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "service/text/text_escapes.hpp"
#include "service/text/utf8.hpp"
#include "service/text/utf8_codec.hpp"

namespace velmora {

namespace {

// U+FFFD as UTF-8 bytes, written once for each undecodable run in replace mode.
constexpr std::string_view REPLACEMENT_UTF8 = "\xEF\xBF\xBD";

// UTF-8 runs through our own fast path. Python's "utf-16"/"utf-32" (a BOM decides the byte
// order when reading, little endian without one; writing puts a BOM first) differ from ICU's
// same-named converters (big endian without a BOM), so they are handled here on top of the
// fixed-order ICU converters.
enum class CodecKind { UTF8, UTF8_SIG, UTF16, UTF32, ICU };

struct Codec {
    CodecKind kind;
    std::string icu_name;  // canonical ICU name (ICU kind only)
    std::string display;   // the codec name shown in failure messages
};

struct ConverterCloser {
    void operator()(UConverter* c) const noexcept { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// Lowercases ASCII and drops '-', '_' and spaces, so "UTF_8", "utf 8" and "Utf-8" all give the key
// "utf8".
std::string squeeze_name(std::string_view name) {
    std::string key;
    for (char c : name) {
        if (c == '-' || c == '_' || c == ' ') continue;
        key.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return key;
}

// Returns null instead of throwing on an unknown name, so that resolve_uncached can report it as
// no codec.
ConverterPtr open_converter(const char* name) {
    UErrorCode err = U_ZERO_ERROR;
    ConverterPtr conv(ucnv_open(name, &err));
    if (U_FAILURE(err)) return nullptr;
    return conv;
}

// A fixed short name is used for the common ICU converters; any other name is the typed name in
// ASCII lowercase, e.g. "CP1252" shows as "cp1252".
std::string display_of_icu(std::string_view icu_name, std::string_view typed) {
    static const std::map<std::string_view, std::string_view> known = {
        {"US-ASCII", "ascii"},     {"ISO-8859-1", "latin-1"}, {"UTF-16LE", "utf-16-le"},
        {"UTF-16BE", "utf-16-be"}, {"UTF-32LE", "utf-32-le"}, {"UTF-32BE", "utf-32-be"},
        {"UTF-7", "utf-7"},
    };
    auto it = known.find(icu_name);
    if (it != known.end()) return std::string(it->second);
    std::string lower(typed);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

std::optional<Codec> resolve_uncached(std::string_view name) {
    // An embedded NUL would cut the C string that ICU receives, so such names are refused.
    if (name.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
    std::string key = squeeze_name(name);
    if (key == "utf8" || key == "u8" || key == "utf" || key == "cp65001") {
        return Codec{CodecKind::UTF8, "", "utf-8"};
    }
    if (key == "utf8sig") return Codec{CodecKind::UTF8_SIG, "", "utf-8"};
    if (key == "utf16" || key == "u16") return Codec{CodecKind::UTF16, "", "utf-16"};
    if (key == "utf32" || key == "u32") return Codec{CodecKind::UTF32, "", "utf-32"};
    // ICU needs a NUL-terminated string, and a string_view does not promise one.
    std::string owned(name);
    ConverterPtr conv = open_converter(owned.c_str());
    if (!conv) return std::nullopt;
    UErrorCode err = U_ZERO_ERROR;
    // Asking for the canonical name lets aliases that ICU maps to UTF-8 still take the fast path.
    std::string icu_name = ucnv_getName(conv.get(), &err);
    if (icu_name == "UTF-8") return Codec{CodecKind::UTF8, "", "utf-8"};
    return Codec{CodecKind::ICU, icu_name, display_of_icu(icu_name, name)};
}

// Name resolution is asked for on every read and write; remember the answers.
const Codec& resolve(std::string_view name) {
    // The lock covers both the lookup and the insertion. The returned reference stays valid
    // because later insertions into a std::map do not move existing nodes.
    static std::mutex guard;
    static std::map<std::string, Codec, std::less<>> cache;
    std::lock_guard<std::mutex> lock(guard);
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    std::optional<Codec> codec = resolve_uncached(name);
    // Unknown names are not cached, so each lookup of an unknown name asks ICU again before
    // throwing LookupError.
    if (!codec) throw LookupError(name);
    return cache.emplace(std::string(name), std::move(*codec)).first->second;
}

std::string byte_hex(unsigned char b) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02x", b);
    return buf;
}

std::string decode_error_message(std::string_view codec, std::string_view bad, std::size_t position,
                                 std::string_view reason) {
    std::string msg = "'" + std::string(codec) + "' codec can't decode ";
    // A single byte is named in hex, e.g. "byte 0xff in position 3"; a longer run names its range,
    // e.g. three bytes from 5 give "position 5-7".
    if (bad.size() <= 1) {
        msg += "byte " + byte_hex(bad.empty() ? 0 : static_cast<unsigned char>(bad[0])) +
               " in position " + std::to_string(position);
    } else {
        msg += "bytes in position " + std::to_string(position) + "-" +
               std::to_string(position + bad.size() - 1);
    }
    msg += ": ";
    msg += reason;
    return msg;
}

std::string char_escape(char32_t cp) {
    std::string escape;
    append_hex_escape(escape, cp);
    return escape;
}

// ---- UTF-8 -------------------------------------------------------------------------------

// The length of the valid UTF-8 at the start of `rest`, just after a fault. In binary data the
// next fault is usually a few bytes on: a short look comes first, so that each fault does not
// pay for a vector pass over a long stretch.
std::size_t valid_run_after_fault(std::string_view rest) {
    // Example: with 1000 bytes left and a fault at byte 10, the 64-byte look returns 10 and the
    // long pass is skipped.
    constexpr std::size_t NEAR = 64;
    if (rest.size() > NEAR) {
        const std::size_t near = utf8::valid_prefix_length(rest.substr(0, NEAR));
        // a stop this far from the window's end is a fault, not a character cut by the window
        if (near + 4 <= NEAR) return near;
    }
    // Reached when the window is valid to its end or stops in its last three bytes, where a
    // character of up to four bytes may have been cut, or when little input is left.
    return utf8::valid_prefix_length(rest);
}

// Decodes `in` (whose first byte is at `base` in the whole input), appending to `out`. When not
// `final`, an incomplete character at the end is left alone; returns the bytes consumed.
std::size_t utf8_decode_append(std::string_view in, bool final, ErrorMode mode, std::string& out,
                               std::size_t base, std::string_view display) {
    // Alternates between copying a valid run unchanged and handling one faulty step, whose length
    // comes from step_at, so each fault costs one replacement or one error.
    std::size_t i = 0;
    const std::size_t n = in.size();
    while (i < n) {
        std::size_t valid = valid_run_after_fault(in.substr(i));
        out.append(in.data() + i, valid);
        i += valid;
        if (i == n) break;
        utf8::Step step = utf8::step_at(in, i);
        // When more pieces follow, a character cut at the end of this piece is not a fault;
        // returning i tells the caller to keep those bytes for the next piece.
        if (step.kind == utf8::Step::TRUNCATED && !final) return i;
        if (mode == ErrorMode::STRICT) {
            // Adding base makes the position count from the start of the whole input, not from the
            // start of this piece.
            throw UnicodeDecodeError(decode_error_message(display, in.substr(i, step.length),
                                                          base + i, utf8::reason_text(step.kind)));
        }
        if (mode == ErrorMode::REPLACE) out.append(REPLACEMENT_UTF8);
        // In ignore mode the faulty bytes are skipped without writing anything.
        i += step.length;
    }
    // Everything was taken, including any faults handled above.
    return n;
}

void utf8_decode_inplace(std::string& data, std::size_t skip, ErrorMode mode,
                         std::string_view display) {
    // Valid input, the common case, stays in place without a copy; only a skipped BOM is erased.
    std::size_t valid = utf8::valid_prefix_length(std::string_view(data).substr(skip));
    if (skip + valid == data.size()) {
        if (skip > 0) data.erase(0, skip);
        return;
    }
    std::string out;
    out.reserve(data.size());
    // From the first fault on, the result is rebuilt in a new string. Positions start at skip +
    // valid so that failure messages count the BOM bytes.
    out.append(data, skip, valid);
    utf8_decode_append(std::string_view(data).substr(skip + valid), true, mode, out, skip + valid,
                       display);
    data.swap(out);
}

// Text inside the program is UTF-8; should a string hold invalid bytes anyway, encoding treats
// each maximal invalid subpart as one unencodable character.
// `before`: the bytes of text encoded before this piece, for the position in a failure message.
std::string utf8_encode(std::string_view text, ErrorMode mode, std::size_t before = 0) {
    // Valid UTF-8 is returned as it is; otherwise the code does the same run-and-fault walk as
    // decoding.
    std::size_t valid = utf8::valid_prefix_length(text);
    if (valid == text.size()) return std::string(text);
    std::string out(text.substr(0, valid));
    std::size_t i = valid;
    while (i < text.size()) {
        std::size_t run = utf8::valid_prefix_length(text.substr(i));
        out.append(text.substr(i, run));
        i += run;
        if (i >= text.size()) break;
        utf8::Step step = utf8::step_at(text, i);
        if (mode == ErrorMode::STRICT) {
            throw UnicodeEncodeError(
                "'utf-8' codec can't encode byte " + byte_hex(static_cast<unsigned char>(text[i])) +
                " in position " + std::to_string(before + i) + ": not valid UTF-8 text");
        }
        // Replace writes one '?' per fault, like the ICU encoding path does.
        if (mode == ErrorMode::REPLACE) out.push_back('?');
        i += step.length;
    }
    return out;
}

// ---- UTF-16 bridge for ICU ------------------------------------------------------------------

// Collects UTF-16 output of ICU as UTF-8; a surrogate pair may be split between two buffers.
class Utf16Sink {
  public:
    // Holds a pointer to `out`, not a copy, so that string must outlive the sink, or be swapped
    // out through retarget, before the next put.
    Utf16Sink(std::string& out, ErrorMode mode, std::string_view display)
        : out_(&out), mode_(mode), display_(display) {}
    // Lets one sink serve many pieces while a waiting high surrogate carries over from one output
    // string to the next.
    void retarget(std::string& out) { out_ = &out; }
    void put(const UChar* units, std::size_t count) {
        for (std::size_t k = 0; k < count; ++k) {
            UChar u = units[k];
            // A high surrogate waits in high_ for the next unit, which may arrive in a later put
            // call.
            if (high_ != 0) {
                if (u >= 0xDC00 && u <= 0xDFFF) {
                    // Example: D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                    // U+1F600.
                    utf8::append(*out_,
                                 0x10000 + ((char32_t(high_) - 0xD800) << 10) + (u - 0xDC00));
                    high_ = 0;
                    continue;
                }
                // A high surrogate without a following low one is a fault of its own; the current
                // unit is then handled normally below.
                lone(high_);
                high_ = 0;
            }
            if (u >= 0xD800 && u <= 0xDBFF) {
                high_ = u;
            } else if (u >= 0xDC00 && u <= 0xDFFF) {
                lone(u);
            } else if (u < 0x80) {
                out_->push_back(static_cast<char>(u));
            } else {
                utf8::append(*out_, u);
            }
        }
    }
    // Must be called after the last piece, since only then is a waiting high surrogate known to
    // have no partner.
    void finish() {
        if (high_ != 0) lone(high_);
        high_ = 0;
    }

  private:
    // Ignore mode writes nothing for the lone surrogate.
    void lone(UChar u) {
        if (mode_ == ErrorMode::STRICT) {
            throw UnicodeDecodeError("'" + std::string(display_) + "' codec can't decode " +
                                     char_escape(u) + ": illegal UTF-16 surrogate");
        }
        if (mode_ == ErrorMode::REPLACE) out_->append(REPLACEMENT_UTF8);
    }
    std::string* out_;
    ErrorMode mode_;
    std::string_view display_;
    UChar high_ = 0;
};

bool is_conversion_error(UErrorCode err) {
    return err == U_INVALID_CHAR_FOUND || err == U_ILLEGAL_CHAR_FOUND ||
           err == U_TRUNCATED_CHAR_FOUND;
}

std::string icu_reason(const Codec& codec, UErrorCode err, std::size_t bad_length) {
    // The reasons Python's codecs give, so that messages read the same.
    bool utf16 = codec.icu_name.rfind("UTF-16", 0) == 0;
    bool utf32 = codec.icu_name.rfind("UTF-32", 0) == 0;
    if (err == U_TRUNCATED_CHAR_FOUND) {
        // UTF-16: an odd byte is cut data, a high surrogate without its partner an early end.
        if (utf16) return bad_length % 2 == 1 ? "truncated data" : "unexpected end of data";
        return utf32 ? "truncated data" : "incomplete multibyte sequence";
    }
    // The codec is checked before the error code, so ASCII, UTF-16 and UTF-32 converters always
    // report their own reason; only other converters tell undefined characters apart from illegal
    // sequences.
    if (codec.icu_name == "US-ASCII") return "ordinal not in range(128)";
    if (utf16) return "illegal UTF-16 surrogate";
    if (utf32) return "code point not in range(0x110000)";
    if (err == U_INVALID_CHAR_FOUND) return "character maps to <undefined>";
    return "illegal multibyte sequence";
}

// Runs one piece through an ICU converter in the to-Unicode direction. Invalid input stops the
// converter (STOP callback) so that we decide per error mode, like the UTF-8 path does.
void icu_decode_piece(UConverter* conv, const Codec& codec, std::string_view bytes, bool flush,
                      ErrorMode mode, Utf16Sink& sink, std::size_t base) {
    // Output is collected 4096 units at a time; ICU signals a full buffer with
    // U_BUFFER_OVERFLOW_ERROR and carries on from src on the next call.
    UChar buffer[4096];
    const char* const start = bytes.data();
    const char* src = start;
    const char* const end = start + bytes.size();
    for (;;) {
        UChar* target = buffer;
        UErrorCode err = U_ZERO_ERROR;
        // `flush` tells ICU that no more input follows, so a sequence cut at the end becomes
        // U_TRUNCATED_CHAR_FOUND instead of being held for the next piece.
        ucnv_toUnicode(conv, &target, buffer + std::size(buffer), &src, end, nullptr, flush, &err);
        // Whatever was converted before a stop is passed on first, so it comes before any
        // replacement character.
        sink.put(buffer, static_cast<std::size_t>(target - buffer));
        if (err == U_BUFFER_OVERFLOW_ERROR) continue;
        if (is_conversion_error(err)) {
            char bad[32];
            int8_t bad_len = sizeof bad;
            UErrorCode err2 = U_ZERO_ERROR;
            // ICU keeps the bytes of the last fault; they supply the message's bytes and, together
            // with src, its position.
            ucnv_getInvalidChars(conv, bad, &bad_len, &err2);
            if (U_FAILURE(err2)) bad_len = 0;
            if (mode == ErrorMode::STRICT) {
                std::size_t consumed = static_cast<std::size_t>(src - start);
                // src is past the faulty bytes, so subtracting their count gives where they began;
                // the comparison keeps the result from going below zero.
                std::size_t pos = base + (consumed >= static_cast<std::size_t>(bad_len)
                                              ? consumed - static_cast<std::size_t>(bad_len)
                                              : 0);
                throw UnicodeDecodeError(decode_error_message(
                    codec.display, std::string_view(bad, static_cast<std::size_t>(bad_len)), pos,
                    icu_reason(codec, err, static_cast<std::size_t>(bad_len))));
            }
            if (mode == ErrorMode::REPLACE) {
                static const UChar fffd = 0xFFFD;
                sink.put(&fffd, 1);
            }
            // After a STOP the converter can go on from src, so in replace and ignore mode the
            // loop continues past the fault.
            continue;
        }
        if (U_FAILURE(err)) {
            // Any other ICU failure ends decoding, whatever the mode.
            throw UnicodeDecodeError("'" + codec.display + "' codec failed: " + u_errorName(err));
        }
        // No error: all input given to this call has been converted.
        break;
    }
}

ConverterPtr open_icu(const std::string& icu_name) {
    ConverterPtr conv = open_converter(icu_name.c_str());
    if (!conv) throw LookupError(icu_name);
    UErrorCode err = U_ZERO_ERROR;
    // The STOP callbacks make ICU return on each invalid or unmappable character instead of
    // substituting its own, so that the code here applies the error mode.
    ucnv_setToUCallBack(conv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    ucnv_setFromUCallBack(conv.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    return conv;
}

// The byte order of Python's "utf-16"/"utf-32": a BOM decides and is dropped; little endian
// without one. Returns the ICU converter name and the BOM length.
std::pair<std::string, std::size_t> bom_order(CodecKind kind, std::string_view head) {
    // Example: bytes FF FE 41 00 give UTF-16LE with 2 bytes skipped; 41 00 without a BOM gives
    // UTF-16LE and 0.
    if (kind == CodecKind::UTF16) {
        if (head.substr(0, 2) == std::string_view("\xFF\xFE", 2)) return {"UTF-16LE", 2};
        if (head.substr(0, 2) == std::string_view("\xFE\xFF", 2)) return {"UTF-16BE", 2};
        return {"UTF-16LE", 0};
    }
    // The UTF-32 BOM is compared on all four bytes, so a UTF-16 BOM FF FE followed by other bytes
    // is not taken for it.
    if (head.substr(0, 4) == std::string_view("\xFF\xFE\0\0", 4)) return {"UTF-32LE", 4};
    if (head.substr(0, 4) == std::string_view("\0\0\xFE\xFF", 4)) return {"UTF-32BE", 4};
    return {"UTF-32LE", 0};
}

// The display comes from the fixed-order name, so failures of "utf-16" input are reported as
// "utf-16-le" or "utf-16-be".
Codec fixed_order_codec(const std::string& icu_name) {
    return Codec{CodecKind::ICU, icu_name, display_of_icu(icu_name, icu_name)};
}

// Each invalid UTF-8 step becomes U+FFFD, so a fault is one code point for ICU; supplementary code
// points become a surrogate pair, e.g. U+1F600 becomes D83D DE00.
void utf8_to_utf16(std::string_view text, std::u16string& out) {
    out.clear();
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        utf8::Step step = utf8::step_at(text, i);
        char32_t cp = step.kind == utf8::Step::VALID ? step.code_point : 0xFFFD;
        if (cp >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += step.length;
    }
}

// Counts the units that are not low surrogates, so a pair counts once; this turns a UTF-16 index
// into the character position used in messages.
std::size_t code_points_before(const std::u16string& units, std::size_t index) {
    std::size_t count = 0;
    for (std::size_t k = 0; k < index && k < units.size(); ++k) {
        if (!(units[k] >= 0xDC00 && units[k] <= 0xDFFF)) ++count;
    }
    return count;
}

// `before`: the characters of text encoded before this piece, for the position in a failure
// message.
std::string icu_encode(const Codec& codec, std::string_view text, ErrorMode mode,
                       std::size_t before = 0) {
    // A new converter is opened for each call, so no converter state carries over between encode
    // calls or stream pieces.
    ConverterPtr conv = open_icu(codec.icu_name);
    std::u16string units;
    utf8_to_utf16(text, units);
    std::string out;
    out.reserve(text.size() + 16);
    const UChar* const start = reinterpret_cast<const UChar*>(units.data());
    const UChar* src = start;
    const UChar* const end = start + units.size();
    char buffer[8192];
    for (;;) {
        char* target = buffer;
        UErrorCode err = U_ZERO_ERROR;
        // flush is true because the whole text is already in `units`, so any state the converter
        // holds is written out at the end.
        ucnv_fromUnicode(conv.get(), &target, buffer + sizeof buffer, &src, end, nullptr, true,
                         &err);
        out.append(buffer, static_cast<std::size_t>(target - buffer));
        if (err == U_BUFFER_OVERFLOW_ERROR) continue;
        if (is_conversion_error(err)) {
            UChar bad[8];
            int8_t bad_len = static_cast<int8_t>(std::size(bad));
            UErrorCode err2 = U_ZERO_ERROR;
            ucnv_getInvalidUChars(conv.get(), bad, &bad_len, &err2);
            if (U_FAILURE(err2)) bad_len = 0;
            if (mode == ErrorMode::STRICT) {
                // When ICU gives back a surrogate pair, it is joined into one code point for the
                // message.
                char32_t cp = bad_len > 0 ? bad[0] : 0;
                if (bad_len == 2)
                    cp = 0x10000 + ((char32_t(bad[0]) - 0xD800) << 10) + (bad[1] - 0xDC00);
                // As in decoding, src is past the bad units; stepping back by bad_len and counting
                // code points gives the character position.
                std::size_t index = static_cast<std::size_t>(src - start);
                std::size_t pos = code_points_before(
                    units, index >= static_cast<std::size_t>(bad_len) ? index - bad_len : 0);
                std::string reason = codec.icu_name == "US-ASCII" ? "ordinal not in range(128)"
                                     : codec.icu_name == "ISO-8859-1"
                                         ? "ordinal not in range(256)"
                                         : "character maps to <undefined>";
                throw UnicodeEncodeError("'" + codec.display + "' codec can't encode character '" +
                                         char_escape(cp) + "' in position " +
                                         std::to_string(before + pos) + ": " + reason);
            }
            if (mode == ErrorMode::REPLACE) {
                // Python writes "?" for an unencodable character.
                static const UChar question = u'?';
                // The '?' goes through the same converter, so it comes out as bytes of the target
                // encoding, e.g. two bytes in UTF-16LE; flush false leaves the main conversion's
                // state alone.
                const UChar* q = &question;
                char qbuf[16];
                char* qt = qbuf;
                UErrorCode qerr = U_ZERO_ERROR;
                ucnv_fromUnicode(conv.get(), &qt, qbuf + sizeof qbuf, &q, &question + 1, nullptr,
                                 false, &qerr);
                out.append(qbuf, static_cast<std::size_t>(qt - qbuf));
            }
            continue;
        }
        if (U_FAILURE(err)) {
            throw UnicodeEncodeError("'" + codec.display + "' codec failed: " + u_errorName(err));
        }
        break;
    }
    return out;
}

}  // namespace

// Any name other than "replace" or "ignore", including an unknown one, gives strict.
ErrorMode error_mode_from_name(std::string_view name) {
    if (name == "replace") return ErrorMode::REPLACE;
    if (name == "ignore") return ErrorMode::IGNORE;
    return ErrorMode::STRICT;
}

std::string_view error_mode_name(ErrorMode mode) {
    switch (mode) {
        case ErrorMode::REPLACE:
            return "replace";
        case ErrorMode::IGNORE:
            return "ignore";
        case ErrorMode::STRICT:
            break;
    }
    return "strict";
}

// A successful check leaves the codec in resolve's cache, so a later read or write with this name
// does not ask ICU again.
bool is_known_encoding(std::string_view name) {
    try {
        resolve(name);
        return true;
    } catch (const LookupError&) {
        return false;
    }
}

// Gathers names for shell completion from the own codec names and then from each ICU converter's
// canonical, IANA and MIME names. A name is kept only if its characters are safe for the shell and
// it resolves. The set removes duplicates and sorts the result.
std::vector<std::string> known_encoding_names() {
    std::set<std::string> names;
    auto add = [&names](const char* name) {
        // ucnv_getStandardName returns null when a converter has no name in that standard.
        if (name == nullptr || *name == '\0') return;
        std::string lower(name);
        for (char& c : lower) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        // A completion word must survive the shells' word splitting as it is; ":" and "=" would
        // also be word breaks of bash.
        if (lower.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789._+-") !=
            std::string::npos) {
            return;
        }
        if (is_known_encoding(lower)) names.insert(lower);
    };
    // Our own names first: those of the UTF codecs above and the short names failure messages use.
    for (const char* own : {"utf-8", "utf-8-sig", "utf-16", "utf-32", "utf-16-le", "utf-16-be",
                            "utf-32-le", "utf-32-be", "utf-7", "ascii", "latin-1", "cp1252"}) {
        add(own);
    }
    int32_t count = ucnv_countAvailable();
    for (int32_t i = 0; i < count; ++i) {
        const char* canonical = ucnv_getAvailableName(i);
        add(canonical);
        UErrorCode err = U_ZERO_ERROR;
        add(ucnv_getStandardName(canonical, "IANA", &err));
        // err is reset because ICU functions do nothing when handed an error code that already
        // holds a failure.
        err = U_ZERO_ERROR;
        add(ucnv_getStandardName(canonical, "MIME", &err));
    }
    return {names.begin(), names.end()};
}

// Matches only the spellings that resolve_uncached catches before asking ICU, not ICU's other
// aliases of UTF-8.
bool is_utf8_name(std::string_view name) {
    std::string key = squeeze_name(name);
    return key == "utf8" || key == "u8" || key == "utf" || key == "cp65001";
}

// UTF-8 decodes within the caller's string, without any copy when it is valid; other encodings go
// through decode, and the result is swapped in.
void decode_inplace(std::string& data, std::string_view encoding, ErrorMode mode) {
    const Codec& codec = resolve(encoding);
    switch (codec.kind) {
        case CodecKind::UTF8:
            utf8_decode_inplace(data, 0, mode, codec.display);
            return;
        case CodecKind::UTF8_SIG: {
            // utf-8-sig drops a leading UTF-8 BOM when there is one and otherwise reads the data
            // as UTF-8.
            bool bom = std::string_view(data).substr(0, 3) == "\xEF\xBB\xBF";
            utf8_decode_inplace(data, bom ? 3 : 0, mode, codec.display);
            return;
        }
        default:
            break;
    }
    std::string out = decode(data, encoding, mode);
    data.swap(out);
}

std::string decode(std::string_view bytes, std::string_view encoding, ErrorMode mode) {
    const Codec& codec = resolve(encoding);
    std::string out;
    if (codec.kind == CodecKind::UTF8 || codec.kind == CodecKind::UTF8_SIG) {
        std::size_t skip = 0;
        if (codec.kind == CodecKind::UTF8_SIG && bytes.substr(0, 3) == "\xEF\xBB\xBF") skip = 3;
        std::string_view body = bytes.substr(skip);
        std::size_t valid = utf8::valid_prefix_length(body);
        // Valid input is returned as a copy of the body, without the per-fault walk.
        if (valid == body.size()) return std::string(body);
        out.reserve(bytes.size());
        out.append(body.substr(0, valid));
        // Positions start at skip + valid, so they count the dropped BOM and the valid prefix.
        utf8_decode_append(body.substr(valid), true, mode, out, skip + valid, codec.display);
        return out;
    }
    Codec used = codec;
    std::size_t skip = 0;
    if (codec.kind == CodecKind::UTF16 || codec.kind == CodecKind::UTF32) {
        // utf-16 and utf-32 pick their fixed-order converter from the first bytes, and the BOM is
        // not decoded.
        auto [name, bom] = bom_order(codec.kind, bytes);
        used = fixed_order_codec(name);
        skip = bom;
    }
    ConverterPtr conv = open_icu(used.icu_name);
    out.reserve(bytes.size() + bytes.size() / 2);
    Utf16Sink sink(out, mode, used.display);
    // base is skip, so failure positions count the BOM bytes.
    icu_decode_piece(conv.get(), used, bytes.substr(skip), true, mode, sink, skip);
    // Needed to report a high surrogate still waiting at the end of the input.
    sink.finish();
    return out;
}

namespace {

/// Latin-1 without a converter, when every character has a byte (U+0000 to U+00FF); otherwise
/// nothing, and the converter gives the result and its failure messages.
std::optional<std::string> latin1_encoded(std::string_view text) {
    // Lead bytes C2 and C3 begin exactly the two-byte sequences of U+0080 to U+00FF; e.g. C3 A9
    // gives (0x03 << 6) | 0x29 = 0xE9.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            out.push_back(text[i]);
        } else if ((byte == 0xC2 || byte == 0xC3) && i + 1 < text.size() &&
                   utf8::is_continuation(static_cast<unsigned char>(text[i + 1]))) {
            out.push_back(static_cast<char>(((byte & 0x1F) << 6) |
                                            (static_cast<unsigned char>(text[i + 1]) & 0x3F)));
            ++i;
        } else {
            // Any other byte, such as one from a character outside Latin-1, hands the whole text
            // to the converter, which writes the failure message.
            return std::nullopt;
        }
    }
    return out;
}

/// The bytes of `text` in `encoding`, with the byte-order mark that the encoding's encoder starts
/// with when `mark`. `bytes_before` and `chars_before` count the text encoded before this piece,
/// so that a failure names its position in the whole text.
std::string encode_with(std::string_view text, std::string_view encoding, ErrorMode mode, bool mark,
                        std::size_t bytes_before = 0, std::size_t chars_before = 0) {
    const Codec& codec = resolve(encoding);
    switch (codec.kind) {
        case CodecKind::UTF8:
            // UTF-8 failure positions count bytes, which is why bytes_before is passed on.
            return utf8_encode(text, mode, bytes_before);
        case CodecKind::UTF8_SIG:
            return (mark ? "\xEF\xBB\xBF" : "") + utf8_encode(text, mode, bytes_before);
        case CodecKind::UTF16:
            // utf-16 is written little endian, with the BOM FF FE first only when `mark` is set.
            return (mark ? std::string("\xFF\xFE", 2) : std::string()) +
                   icu_encode(fixed_order_codec("UTF-16LE"), text, mode, chars_before);
        case CodecKind::UTF32:
            return (mark ? std::string("\xFF\xFE\0\0", 4) : std::string()) +
                   icu_encode(fixed_order_codec("UTF-32LE"), text, mode, chars_before);
        case CodecKind::ICU:
            break;
    }
    // Latin-1 takes the path without a converter whenever every character fits.
    if (codec.icu_name == "ISO-8859-1") {
        if (std::optional<std::string> bytes = latin1_encoded(text)) return std::move(*bytes);
    }
    return icu_encode(codec, text, mode, chars_before);
}

}  // namespace

// A one-shot encoding always starts with the encoding's BOM, if the encoding has one.
std::string encode(std::string_view text, std::string_view encoding, ErrorMode mode) {
    return encode_with(text, encoding, mode, true);
}

// ---- StreamEncoder ---------------------------------------------------------------------------

StreamEncoder::StreamEncoder(std::string_view encoding, ErrorMode mode, Positions positions)
    : encoding_(encoding), mode_(mode) {
    // an unknown name fails here, before any piece
    const CodecKind kind = resolve(encoding_).kind;
    // With Positions::IN_WHOLE, each piece's failure message adds the amount of text encoded
    // before it.
    counts_ = positions == Positions::IN_WHOLE;
    // UTF-8 failures name byte positions, the converters' name character positions
    counts_characters_ = counts_ && kind != CodecKind::UTF8 && kind != CodecKind::UTF8_SIG;
}

std::string StreamEncoder::encode(std::string_view text) {
    // The BOM goes only before the first piece: started_ stays false until one piece has been
    // encoded.
    std::string bytes =
        encode_with(text, encoding_, mode_, !started_, bytes_before_, chars_before_);
    started_ = true;
    // Counts bytes, the unit that UTF-8 failure positions use.
    if (counts_) bytes_before_ += text.size();
    if (counts_characters_)
        for (char c : text) chars_before_ += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return bytes;
}

// ---- StreamDecoder ---------------------------------------------------------------------------

struct StreamDecoder::Impl {
    Codec codec;
    ErrorMode mode;
    std::string pending;     // UTF-8: an incomplete character; BOM kinds: bytes before the order
    bool started = false;    // BOM kinds and utf-8-sig: the head has been examined
    std::size_t offset = 0;  // bytes of input before `pending`
    ConverterPtr conv;
    // Gives the sink a target at construction; feed then points it at the caller's string.
    std::string sink_target;
    std::unique_ptr<Utf16Sink> sink;

    // Called once the converter is known: at construction for ICU kinds, or after the BOM has been
    // read for utf-16 and utf-32.
    void start_icu(const Codec& used) {
        codec = used;
        conv = open_icu(used.icu_name);
        sink = std::make_unique<Utf16Sink>(sink_target, mode, codec.display);
    }

    // A character cut between pieces is finished first from at most four bytes of the new piece.
    // The rest of the piece then decodes normally, and any new cut tail is kept in pending.
    void feed_utf8(std::string_view bytes, bool last, std::string& out) {
        if (!pending.empty()) {
            // Complete the character split across pieces from the first bytes of this piece.
            std::string joined = pending;
            joined.append(bytes.substr(0, 4));
            // If the new piece had no more than four bytes, joined holds all of it, so a character
            // that is still cut may be completed by a later piece.
            bool whole = bytes.size() <= 4;
            utf8::Step step = utf8::step_at(joined, 0);
            if (step.kind == utf8::Step::TRUNCATED && whole && !last) {
                pending = joined;
                return;
            }
            std::size_t used_before = pending.size();
            if (step.kind == utf8::Step::VALID) {
                out.append(joined, 0, step.length);
            } else if (mode == ErrorMode::STRICT) {
                throw UnicodeDecodeError(decode_error_message(
                    codec.display, std::string_view(joined).substr(0, step.length), offset,
                    utf8::reason_text(step.kind)));
            } else if (mode == ErrorMode::REPLACE) {
                out.append(REPLACEMENT_UTF8);
            }
            // The bytes of the step beyond the old pending came from this piece; e.g. pending C3
            // and a piece A9 41 give step length 2, so 1 byte is removed from the piece.
            std::size_t taken = step.length - used_before;
            offset += step.length;
            pending.clear();
            bytes.remove_prefix(taken);
        }
        std::size_t consumed = utf8_decode_append(bytes, last, mode, out, offset, codec.display);
        // Bytes not consumed form a cut character, kept for the next piece; offset counts only the
        // consumed bytes.
        pending.assign(bytes.substr(consumed));
        offset += consumed;
    }
};

// ICU kinds and UTF-8 start at once; utf-8-sig, utf-16 and utf-32 wait in feed until they have
// their first bytes.
StreamDecoder::StreamDecoder(std::string_view encoding, ErrorMode mode)
    : impl_(std::make_unique<Impl>()) {
    impl_->codec = resolve(encoding);
    impl_->mode = mode;
    if (impl_->codec.kind == CodecKind::ICU) {
        impl_->start_icu(impl_->codec);
        impl_->started = true;
    } else if (impl_->codec.kind == CodecKind::UTF8) {
        impl_->started = true;
    }
}

StreamDecoder::~StreamDecoder() = default;

void StreamDecoder::feed(std::string_view bytes, bool last, std::string& out) {
    Impl& d = *impl_;
    std::string head;
    if (!d.started) {
        // The first bytes decide (BOM); wait until there are enough of them.
        head = d.pending + std::string(bytes);
        // Example: utf-16 needs 2 bytes, so a first piece of one byte is kept in pending unless it
        // is the last piece.
        std::size_t need =
            d.codec.kind == CodecKind::UTF32 ? 4 : (d.codec.kind == CodecKind::UTF16 ? 2 : 3);
        if (head.size() < need && !last) {
            d.pending = head;
            return;
        }
        d.pending.clear();
        d.started = true;
        if (d.codec.kind == CodecKind::UTF8_SIG) {
            std::size_t bom = std::string_view(head).substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
            d.offset = bom;
            // From here on utf-8-sig is plain UTF-8, so later pieces go straight to feed_utf8.
            d.codec.kind = CodecKind::UTF8;
            d.feed_utf8(std::string_view(head).substr(bom), last, out);
            return;
        }
        auto [name, bom] = bom_order(d.codec.kind, head);
        d.start_icu(fixed_order_codec(name));
        d.offset = bom;
        // The rest of this piece after the BOM goes on to the converter below, with offset
        // counting the BOM.
        bytes = std::string_view(head).substr(bom);
    }
    if (d.codec.kind == CodecKind::UTF8) {
        d.feed_utf8(bytes, last, out);
        return;
    }
    if (d.codec.icu_name == "ISO-8859-1") {
        // Every byte is the character of the same number: no converter needed, and no failure.
        out.reserve(out.size() + bytes.size() + bytes.size() / 8);
        for (char c : bytes) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x80) {
                out.push_back(c);
            } else {
                // Bytes 0x80 to 0xFF become two-byte UTF-8, e.g. 0xE9 becomes C3 A9.
                utf8::append(out, byte);
            }
        }
        d.offset += bytes.size();
        return;
    }
    // The sink keeps its waiting high surrogate across pieces but writes into this call's `out`.
    d.sink->retarget(out);
    icu_decode_piece(d.conv.get(), d.codec, bytes, last, d.mode, *d.sink, d.offset);
    d.offset += bytes.size();
    // Only on the last piece is a waiting high surrogate a fault.
    if (last) d.sink->finish();
}

}  // namespace velmora
