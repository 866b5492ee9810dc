#pragma once
// Number-base conversion (`--hex`, `--dec`, `--oct`, `--bin` and their upper-case forms) and
// arithmetic evaluation (`--eval`, `--EVAL`) of the lines of a content buffer. The lower-case
// option word shows base prefixes and keeps the text around evaluated expressions; the
// upper-case word shows no prefixes and keeps only the results.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "const/colorconstants.hpp"
#include "domain/content_buffer.hpp"

namespace velmora {

class Converter {
  public:
    Converter() = delete;

    /// Removes terminal escape sequences from a line before it is tested or evaluated.
    using Cleaner = std::function<std::string(const std::string&)>;

    static void set_flags(bool debug);
    static void set_colors(const ColorDic& colors);

    static bool is_hex(std::string_view text);
    static bool is_dec(std::string_view text);
    static bool is_oct(std::string_view text);
    static bool is_bin(std::string_view text);
    /// `base` is "hex", "dec", "oct" or "bin"; false for any other word.
    static bool is_number_in_base(std::string_view text, std::string_view base);

    /// The colored conversion text, e.g. "[Bin: 0b11111111, Oct: 0o377, Hex: 0xff]" for the
    /// decimal 255 with `leading`. The text must have passed the matching test.
    static std::string c_from_hex(std::string_view text, bool leading);
    static std::string c_from_dec(std::string_view text, bool leading);
    static std::string c_from_oct(std::string_view text, bool leading);
    static std::string c_from_bin(std::string_view text, bool leading);
    /// c_from_<base>, chosen by "hex", "dec", "oct" or "bin".
    static std::string convert_number(std::string_view text, std::string_view base, bool leading);

    /// Evaluates every expression found in the line. `integrated`: the line with each
    /// expression replaced by its colored result; otherwise the colored results joined by ",",
    /// or nullopt when the line holds no expression.
    static std::optional<std::string> evaluate(std::string_view line, bool integrated);

    /// Keeps the rows whose cleaned line is a number in the base named by the option word and
    /// appends " " and the conversion text to their suffix.
    static ContentBuffer comp_conv(const ContentBuffer& content, std::string_view option,
                                   const Cleaner& cleaner);
    /// Replaces every line by its evaluation; drops rows without result (upper-case option).
    static ContentBuffer comp_eval(const ContentBuffer& content, std::string_view option,
                                   const Cleaner& cleaner);

    /// Whether an option word counts as lower case (it has lower-case letters and no upper-case
    /// ones).
    static bool is_lower_case(std::string_view option);

    static bool debug_mode;
    static std::string COLOR_EVALUATION;
    static std::string COLOR_CONVERSION;
    static std::string COLOR_RESET;
};

}  // namespace velmora
