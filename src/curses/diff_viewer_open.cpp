// Opening the diff viewer: one instance after the other on the terminal, as long as the file
// panel picks a new pair.

#include <exception>
#include <memory>

#include "curses/diff_viewer.hpp"
#include "curses/helper/terminal_session.hpp"
#include "domain/errors.hpp"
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

void DiffViewer::open(const std::vector<FileEntry>& files) {
    if (DiffViewerSettings::loading_failed || files.empty()) return;
    auto viewer = std::make_unique<DiffViewer>(files);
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

}  // namespace velmora
