/*
 * Writes the two manual pages and the four completion scripts under a directory, creating the
 * subdirectories as needed. Each file is first written to a sibling with ".tmp" appended to its
 * name and then renamed over the target.
 */
#include "docs/doc_files.hpp"

#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "docs/completions.hpp"
#include "docs/man_page.hpp"

namespace velmora {

namespace {

void write_file(const std::filesystem::path& path, const std::string& text) {
    std::error_code ec;
    // An error here is not reported on its own; a directory that could not be made shows up as the
    // write failure below.
    std::filesystem::create_directories(path.parent_path(), ec);
    std::filesystem::path tmp = path;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        // close flushes first, so this one check covers failures to open, write and flush.
        if (!out) throw std::runtime_error("cannot write " + tmp.string());
    }
    // rename replaces an existing target in one step, so readers see either the old file or the
    // whole new one.
    std::filesystem::rename(tmp, path, ec);
    if (ec) throw std::runtime_error("cannot write " + path.string() + ": " + ec.message());
}

}  // namespace

void write_doc_files(const std::filesystem::path& dir, std::string_view date) {
    write_file(dir / "vlx.1", man_page(false, date));
    write_file(dir / "vlxs.1", man_page(true, date));
    std::filesystem::path completions = dir / "completions";
    // One bash script and one zsh script serve both programs; fish gets one file per program.
    write_file(completions / "bash" / "vlx", bash_completion());
    write_file(completions / "zsh" / "_vlx", zsh_completion());
    write_file(completions / "fish" / "vlx.fish", fish_completion(false));
    write_file(completions / "fish" / "vlxs.fish", fish_completion(true));
}

}  // namespace velmora
