// Opening the diff viewer: one instance after the other on the terminal, as long as the file
// panel picks a new pair.

#include <exception>
#include <memory>

#include "domain/errors.hpp"
#include "fullscreen/background/background.hpp"
#include "fullscreen/diff/diff_viewer.hpp"
#include "fullscreen/terminal/terminal_session.hpp"
#include "service/status/logger.hpp"

namespace velmora {

namespace {

void run_instance(DiffViewer& viewer) {
    std::exception_ptr failure = run_on_terminal([&](Screen& screen) {
        viewer.attach(screen);
        viewer.run();
    });
    viewer.detach();
    if (!failure) return;
    try {
        std::rethrow_exception(failure);
    } catch (const KeyboardInterrupt&) {
        throw;
    } catch (...) {
        // The terminal is restored by now, so the message lands on a plain screen.
        logger.warning("Oops..! Something went wrong.");
        throw;
    }
}

}  // namespace

namespace {

/// Runs `viewer`, then the viewers of the pairs the panel picks.
void run_from(std::unique_ptr<DiffViewer> viewer) {
    const std::vector<FileEntry> files = viewer->files;
    for (;;) {
        try {
            run_instance(*viewer);
        } catch (const TerminalUnavailable& e) {
            logger.info(std::string("The diff viewer cannot be loaded: ") + e.what());
            DiffViewerSettings::loading_failed = true;
            return;
        }
        if (!viewer->open_next_idxs) break;
        auto [left, right] = *viewer->open_next_idxs;
        if (left >= files.size() || right >= files.size()) break;
        DiffViewer::CommitPair commits = viewer->open_next_hashes;
        viewer = std::make_unique<DiffViewer>(files, DiffViewer::IndexPair{left, right},
                                              std::move(commits));
    }
}

}  // namespace

void DiffViewer::open(const std::vector<FileEntry>& files) {
    if (DiffViewerSettings::loading_failed || files.empty()) return;
    run_from(std::make_unique<DiffViewer>(files));
}

void DiffViewer::resume(std::unique_ptr<DiffViewer> viewer) {
    if (DiffViewerSettings::loading_failed || viewer->files.empty()) return;
    double state_time = get_view_state_time();
    for (int side = 0; side < 2; ++side) {
        if (!viewer->file_commit_hashes[side] &&
            modified_since_background(viewer->diff_files[side], state_time)) {
            viewer->error_bar =
                "Out-Of-Sync Error: At least one of the files has been modified since "
                "backgrounding.";
        }
    }
    run_from(std::move(viewer));
}

}  // namespace velmora
