// The command-line word classifier: a word list (and the custom commands of a fuzzed settings
// text) in, classified arguments out. An invalid match pattern (RegexError) and an unknown
// encoding for echo words (LookupError) are the expected failures.
//
// Input: one byte of flags (bit 0: delete mode; bits 1-3: the three escape settings; bit 4: a
// settings text comes first; bits 5-7: the default encoding), then, with bit 4, the settings
// text up to the first two NUL bytes, then the words separated by NUL bytes (words on a real
// command line can hold any byte but NUL).

#include <unistd.h>

#include <cstdlib>
#include <variant>

#include "argparser.hpp"
#include "const/argconstants.hpp"
#include "fuzz_input.hpp"
#include "persistence/config.hpp"
#include "persistence/config_io.hpp"
#include "persistence/ini_file.hpp"
#include "service/text/encoding.hpp"
#include "service/text/shell_words.hpp"

namespace {

constexpr const char* ENCODINGS[] = {"utf-8", "latin-1", "utf-16", "cp1252", "ascii", "utf-32", "cp437", "bogus"};

bool is_option_form(std::string_view name) {
    for (const velmora::ArgConstant& row : velmora::all_args()) {
        if (row.short_form == name || row.long_form == name) return true;
    }
    return false;
}

// The custom commands the program would take from this settings text, read the way loading the
// settings file reads them.
velmora::CustomCommands custom_commands(std::string_view settings) {
    using namespace velmora;
    CustomCommands commands;
    auto parsed = IniDocument::parse(settings);
    const auto* document = std::get_if<IniDocument>(&parsed);
    if (document == nullptr) return commands;
    for (const auto& [name, stored] : document->entries(SECTION_COMMANDS)) {
        if (name.empty() || name[0] != '-' || is_option_form(name)) continue;
        try {
            commands.emplace_back(name, split_shell_words(config_io::strip_outer_chars(stored)));
        } catch (const VelmoraError&) {
        }
    }
    return commands;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Words are tested as paths: look them up in an empty directory of our own.
    char dir[] = "/tmp/velmora-fuzz-argparser-XXXXXX";
    if (mkdtemp(dir) != nullptr && chdir(dir) == 0) rmdir(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora;
    if (size > 4096) return 0;
    fuzz::ByteReader in(fuzz::as_text(data, size));
    std::uint8_t flags = in.byte();
    std::string_view rest = in.rest();
    CustomCommands commands;
    if (flags & 0x10u) {
        std::size_t end = rest.find(std::string_view("\0\0", 2));
        commands = custom_commands(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
    }
    std::vector<std::string> argv = fuzz::split_fields(rest, '\0');
    argv.insert(argv.begin(), "vlx");
    if (argv.size() > 64) return 0;

    ArgParser parser(ENCODINGS[flags >> 5], (flags & 2u) != 0, (flags & 4u) != 0, (flags & 8u) != 0,
                     std::move(commands));
    try {
        auto [args, unknown, echo] = parser.get_arguments(argv, (flags & 1u) != 0);
        ArgList reduced = reduce_list(args);
        (void)diff_list(args, reduced);
        (void)parser.filter_urls(true);
    } catch (const RegexError&) {
    } catch (const LookupError&) {
    }
    return 0;
}
