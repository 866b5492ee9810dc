// The hex editor's grid in a saved view: the source's bytes once, and the runs of the overlay
// as they are (a stretch of the source, or inserted cells, with their marks), so that an
// unedited view costs little more than its bytes.

#include <nlohmann/json.hpp>

#include "fullscreen/background/state_fields.hpp"
#include "fullscreen/hex/hex_grid.hpp"
#include "persistence/view_state.hpp"

namespace velmora {

nlohmann::json HexGrid::save_state() {
    // The source is read to its end first, so the saved bytes cover every run and restore_state
    // can require synced, loaded and source size to agree.
    load_all();
    std::string source(static_cast<std::size_t>(source_->available()), '\0');
    if (!source.empty()) {
        source_->read(0, static_cast<long long>(source.size()), source.data(), false);
    }
    nlohmann::json runs = nlohmann::json::array();
    // Each run is saved as [count, src, mark, data], with the mark stored as its enum number, so
    // reordering Mark would misread saved views.
    for (const Run& run : runs_) {
        runs.push_back(
            {run.count, run.src, static_cast<int>(run.mark), state_fields::bytes(run.data)});
    }
    return {
        {"columns", columns_}, {"source", state_fields::bytes(source)}, {"runs", runs},
        {"synced", synced_},   {"loaded_source", loaded_source_},       {"inserted", inserted_}};
}

void HexGrid::restore_state(const nlohmann::json& state) {
    const std::string source =
        state_fields::bytes_of(state_fields::get<nlohmann::json>(state, "source"));
    const nlohmann::json runs = state_fields::get<nlohmann::json>(state, "runs");
    if (!runs.is_array()) throw InvalidViewState("the grid's runs are not a list");
    std::vector<Run> restored;
    long long cells = 0;
    // Each run must have a positive count and a known mark, and a source run must lie inside the
    // saved bytes. VALUE data must hold one byte per cell, and RAW data must be two characters.
    for (const nlohmann::json& r : runs) {
        if (!r.is_array() || r.size() != 4 || !r[0].is_number_integer() ||
            !r[1].is_number_integer() || !r[2].is_number_integer()) {
            throw InvalidViewState("a run of the grid is malformed");
        }
        Run run{r[0].get<long long>(), r[1].get<long long>(), Mark::NONE,
                state_fields::bytes_of(r[3])};
        int mark = r[2].get<int>();
        bool source_run = run.src >= 0;
        if (run.count <= 0 || mark < 0 || mark > static_cast<int>(Mark::RAW) ||
            (source_run && run.src + run.count > static_cast<long long>(source.size()))) {
            throw InvalidViewState("a run of the grid is out of range");
        }
        run.mark = static_cast<Mark>(mark);
        if ((run.mark == Mark::VALUE && static_cast<long long>(run.data.size()) != run.count) ||
            (run.mark == Mark::RAW && run.data.size() != 2)) {
            throw InvalidViewState("a run of the grid is out of range");
        }
        cells += run.count;
        restored.push_back(std::move(run));
    }
    columns_ = state_fields::get<int>(state, "columns");
    if (columns_ < 1) throw InvalidViewState("the grid has no columns");
    // From here on the grid reads from the saved bytes, made available at once, and not from the
    // file it was opened on.
    source_ = ByteSource::from_bytes(source);
    source_->make_available(static_cast<long long>(source.size()));
    runs_ = std::move(restored);
    synced_ = state_fields::get<long long>(state, "synced");
    loaded_source_ = state_fields::get<long long>(state, "loaded_source");
    inserted_ = state_fields::get<long long>(state, "inserted");
    // A saved grid must have synced every source byte, counted all of them as loaded, and hold
    // exactly the loaded plus the inserted cells in its runs.
    if (synced_ != static_cast<long long>(source.size()) || loaded_source_ != synced_ ||
        cells != loaded_source_ + inserted_) {
        throw InvalidViewState("the grid's counts do not match its runs");
    }
    recount();
}

}  // namespace velmora
