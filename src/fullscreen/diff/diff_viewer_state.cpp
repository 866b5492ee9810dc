// The diff viewer in a saved view: what ^B writes to the state file and what `vlx fg` recreates.

#include <nlohmann/json.hpp>

#include "fullscreen/background/background.hpp"
#include "fullscreen/background/state_fields.hpp"
#include "fullscreen/diff/diff_viewer.hpp"
#include "service/text/text_escapes.hpp"

namespace velmora {

namespace {

namespace sf = state_fields;

// Copies each line view of a side into a JSON array of strings.
nlohmann::json lines_of(const DiffSideText& side) {
    nlohmann::json out = nlohmann::json::array();
    for (std::string_view line : side.lines) out.push_back(std::string(line));
    return out;
}

/// The saved lines as one text and views into it.
DiffSideText side_of(const nlohmann::json& state, const char* key) {
    // The saved lines are joined into one string, and the end offset of each is kept. ["ab","c"]
    // gives "abc" with ends 2 and 3, and so the views "ab" and "c".
    std::vector<std::string> lines = sf::get<std::vector<std::string>>(state, key);
    std::string content;
    std::vector<std::size_t> ends;
    for (const std::string& line : lines) {
        content += line;
        ends.push_back(content.size());
    }
    DiffSideText side;
    auto shared = std::make_shared<const std::string>(std::move(content));
    std::size_t start = 0;
    for (std::size_t end : ends) {
        // The views point into the heap string that `shared` owns. Moving the shared_ptr into
        // `content` does not move that string, so the views stay valid for as long as the side
        // lives.
        side.lines.push_back(std::string_view(*shared).substr(start, end - start));
        start = end;
    }
    side.content = std::move(shared);
    return side;
}

}  // namespace

ViewRecord DiffViewer::view_record() const {
    // The record is tagged "DiffViewer". Per-viewer fields go in `state`; the static
    // DiffViewerSettings go in class_state, because they belong to every viewer.
    ViewRecord record{"DiffViewer"};
    nlohmann::json& s = record.state;
    s["files"] = files;
    s["diff_files"] = diff_files;
    s["display_names"] = display_names;
    s["base_names"] = base_names_;
    s["file_commit_hashes"] = {sf::optional(file_commit_hashes[0]),
                               sf::optional(file_commit_hashes[1])};
    s["difflibparser_cutoff"] = difflibparser_cutoff;
    s["wpos"] = wpos;
    s["rpos"] = rpos;
    s["cpos"] = cpos;
    s["wpos_bak"] = saved_wpos_;
    s["rpos_bak"] = saved_rpos_;
    s["search"] = search;
    s["displaying_overview"] = displaying_overview;
    s["overview_texts"] = overview_texts_;
    save_rows(s);
    s["mtime_cache"] = {sf::optional(mtime_cache[0]), sf::optional(mtime_cache[1])};
    s["left_lines"] = lines_of(left_text_);
    // The right side is saved from watch_text2_, the text the viewer holds in memory, so that
    // resuming recreates the same diff even if the file has changed on disk since.
    s["right_lines"] = lines_of(watch_text2_);
    record.class_state = {{"loading_failed", DiffViewerSettings::loading_failed},
                          {"debug_mode", DiffViewerSettings::debug_mode},
                          {"watch_mode", DiffViewerSettings::watch_mode},
                          {"file_encoding", DiffViewerSettings::file_encoding}};
    return record;
}

std::unique_ptr<DiffViewer> DiffViewer::from_record(const ViewRecord& record) {
    const nlohmann::json& s = record.state;
    // Built with Unread, so the files are not read again; the sides are filled only from the saved
    // lines further down.
    auto viewer =
        std::make_unique<DiffViewer>(Unread{}, sf::get<std::vector<FileEntry>>(s, "files"));
    DiffViewer& v = *viewer;
    auto pair_of = [&](const char* key) {
        std::vector<std::string> two = sf::get<std::vector<std::string>>(s, key);
        // Each of these fields must hold exactly two entries, one per side. Anything else is
        // rejected as an InvalidViewState.
        if (two.size() != 2) throw InvalidViewState(std::string("'") + key + "' is not a pair");
        return std::array<std::string, 2>{two[0], two[1]};
    };
    v.diff_files = pair_of("diff_files");
    v.display_names = pair_of("display_names");
    v.base_names_ = pair_of("base_names");
    const nlohmann::json commits = sf::get<nlohmann::json>(s, "file_commit_hashes");
    const nlohmann::json times = sf::get<nlohmann::json>(s, "mtime_cache");
    if (!commits.is_array() || commits.size() != 2 || !times.is_array() || times.size() != 2) {
        throw InvalidViewState("a side's commit or time is missing");
    }
    for (std::size_t side = 0; side < 2; ++side) {
        // Each side's commit and time are wrapped in a small object, so that get_optional can read
        // them by key, like any other field.
        nlohmann::json one = {{"commit", commits[side]}, {"time", times[side]}};
        v.file_commit_hashes[side] = sf::get_optional<CommitRecord>(one, "commit");
        v.mtime_cache[side] = sf::get_optional<double>(one, "time");
    }
    v.difflibparser_cutoff = sf::get<double>(s, "difflibparser_cutoff");
    v.wpos = sf::get<Position>(s, "wpos");
    v.rpos = sf::get<Position>(s, "rpos");
    v.cpos = sf::get<Position>(s, "cpos");
    v.saved_wpos_ = sf::get<Position>(s, "wpos_bak");
    v.saved_rpos_ = sf::get<Position>(s, "rpos_bak");
    v.search = sf::get<std::string>(s, "search");
    v.restore_rows(s);
    v.left_text_ = side_of(s, "left_lines");
    v.watch_text2_ = side_of(s, "right_lines");
    // The diff is computed again from the restored lines, instead of being read back from the
    // state.
    v.compare(v.left_text_, v.watch_text2_);
    const nlohmann::json overview = sf::get<nlohmann::json>(s, "overview_texts");
    if (!overview.is_array() || overview.size() != 2) {
        throw InvalidViewState("the overview is malformed");
    }
    for (std::size_t side = 0; side < 2; ++side) {
        nlohmann::json one = {{"texts", overview[side]}};
        v.overview_texts_[side] = sf::get<std::vector<std::string>>(one, "texts");
    }
    if (sf::get<bool>(s, "displaying_overview")) {
        // The overview parser is rebuilt only if the overview was showing, with the same cutoffs
        // as function_overview uses.
        v.overview_parser_ = DifflibParser(v.overview_texts_[0], v.overview_texts_[1], -0.01, 0.0);
        v.displaying_overview = true;
    }

    const nlohmann::json& c = record.class_state;
    // Each class setting is overwritten only when its key is present, so a record without one
    // keeps the current value.
    sf::take_if_present(c, "loading_failed", DiffViewerSettings::loading_failed);
    sf::take_if_present(c, "debug_mode", DiffViewerSettings::debug_mode);
    sf::take_if_present(c, "watch_mode", DiffViewerSettings::watch_mode);
    sf::take_if_present(c, "file_encoding", DiffViewerSettings::file_encoding);
    return viewer;
}

bool DiffViewer::action_background() {
    return send_view_to_background([this] { return view_record(); });
}

}  // namespace velmora
