// The diff viewer's information overview: name, path, size, line count, times and similarity of
// both sides, shown as a comparison of two short lists so that the differing facts stand out.

#include <cstdio>

#include "fullscreen/diff/diff_viewer.hpp"
#include "service/report/file_stats.hpp"

namespace velmora {

namespace {

std::string two_decimals(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

}  // namespace

void DiffViewer::function_overview() {
    if (displaying_overview) {
        action_quit();
        return;
    }
    const DifflibParser& files_compared = file_parser_;
    std::array<std::vector<std::string>, 2> texts;
    for (int side = 0; side < 2; ++side) {
        std::vector<std::string>& t = texts[side];
        const std::string& path = diff_files[side];
        const std::optional<CommitRecord>& commit = file_commit_hashes[side];
        t = {"Filename:", display_names[side], "", "Filepath:", (commit ? "GIT: " : "") + path, ""};
        if (commit) {
            std::string shown = commit->hash.substr(0, 7);
            if (!commit->hash_only()) {
                shown += " | " + commit->date.substr(0, 19) + " | " + commit->author + " | " +
                         commit->message;
            }
            t.insert(t.end(), {"Git commit:", shown, ""});
        }
        t.push_back("Size:");
        if (commit) {
            t.push_back("N/A");
        } else {
            long long size = get_file_size(path);
            t.push_back(std::to_string(size) + " Bytes - " + _convert_size(size));
        }
        std::size_t lines =
            files_compared.count_equal() + files_compared.count_changed() +
            (side == 0 ? files_compared.count_delete() : files_compared.count_insert());
        t.insert(t.end(), {"", "Line count:", std::to_string(lines), "", "Time modified:",
                           mtime_cache[side] ? format_timestamp(*mtime_cache[side]) : "N/A", "",
                           "Time created:", commit ? "N/A" : format_timestamp(get_file_ctime(path)),
                           "", "Similiarity (%):"});
        double similarity = side == 0 ? files_compared.similarity1() : files_compared.similarity2();
        t.push_back(two_decimals(similarity * 100.0));
    }
    // Every replaced block pairs its most similar lines, so each fact faces its counterpart.
    overview_texts_ = texts;
    overview_parser_ = DifflibParser(texts[0], texts[1], -0.01, 0.0);
    saved_wpos_ = wpos;
    saved_rpos_ = rpos;
    wpos = rpos = Position(0, 0);
    displaying_overview = true;
    recompute_layout();
    if (screen_) screen_->clear();
}

}  // namespace velmora
