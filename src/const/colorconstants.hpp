#pragma once
// Color keys of the color dictionary and the settings file, the named terminal colors, and the
// visualizer's fixed colors.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

/// Named colors in the order the color dialog lists them; "NONE" maps to the empty string.
namespace ColorOptions {
using Table = std::vector<std::pair<std::string, std::string>>;
const Table& fore();
const Table& back();
const Table& style();
}  // namespace ColorOptions

/// Color keys, in dictionary order. The value's key text is `ckw_key(k)`.
enum class CKW : int {
    RESET_ALL,
    RESET_FOUND,
    RESET_MATCHED,
    LINE_LENGTH,
    NUMBER,
    FILE_PREFIX,
    ENDS,
    SQUEEZE,
    CHARS,
    SUMMARY,
    ATTRIB,
    ATTRIB_POSITIVE,
    ATTRIB_NEGATIVE,
    CHECKSUM,
    EVALUATION,
    CONVERSION,
    RAWVIEWER,
    FOUND,
    FOUND_MESSAGE,
    MATCHED,
    MATCHED_MESSAGE,
    REPLACE,
    PROGRESSBAR_DONE,
    PROGRESSBAR_MISSING,
    REPL_PREFIX,
    MORE_LESS_PROMPT,
    DEBUG,
    INFO,
    WARNING,
    ERROR,
    CRITICAL,
};
inline constexpr int CKW_COUNT = static_cast<int>(CKW::CRITICAL) + 1;

/// The settings-file key text of a color key, e.g. "found_keyword".
std::string_view ckw_key(CKW key);
std::optional<CKW> ckw_from_key(std::string_view text);
/// The color a key has when the settings do not set it, e.g. "Fore.RED".
std::string_view ckw_default_name(CKW key);
/// The escape sequence of the default color.
const std::string& ckw_default_escape(CKW key);
/// True for the three reset keys, which are fixed and never user settings.
bool ckw_is_reset(CKW key);

/// A color dictionary: one escape string per color key. An all-empty dictionary means "no color".
class ColorDic {
public:
    /// The default colors.
    static ColorDic defaults();
    /// Every value empty.
    static ColorDic empty();

    const std::string& operator[](CKW key) const { return values_[static_cast<int>(key)]; }
    std::string& operator[](CKW key) { return values_[static_cast<int>(key)]; }
    bool operator==(const ColorDic&) const = default;

private:
    std::array<std::string, CKW_COUNT> values_{};
};

/// Fixed foreground colors of the visualizations; cleared once and for all when output is
/// uncolored.
struct CVis {
    static std::string DIGRAPH_VIEW_CONTROL;
    static std::string BYTE_VIEW_0;
    static std::string BYTE_VIEW_CONTROL;
    static std::string BYTE_VIEW_PRINTABLE;
    static std::string BYTE_VIEW_EXTENDED;
    static std::string BYTE_VIEW_256;
    static std::string ENTROPY_VERY_HIGH;
    static std::string ENTROPY_HIGH;
    static std::string ENTROPY_MEDIUM;
    static std::string ENTROPY_LOW;
    static std::string ENTROPY_VERY_LOW;
    static std::string COLOR_RESET;
    static void remove_colors();
};

}  // namespace velmora
