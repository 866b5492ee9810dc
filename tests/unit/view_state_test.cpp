// Saved views: each tool written to the state file and recreated from it with every field, and
// the state files that must not load.

#include "persistence/view_state.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "env_guard.hpp"
#include "fullscreen/diff/diff_viewer.hpp"
#include "fullscreen/editor/editor.hpp"
#include "fullscreen/hex/hex_editor.hpp"
#include "fullscreen/terminal/recording_screen.hpp"
#include "screen_keys.hpp"
#include "temp_dir.hpp"

namespace velmora::test {
namespace {

class ViewStateTest : public ::testing::Test {
  protected:
    // Points VELMORA_CONFIG_DIR at a folder inside this test's temporary directory, so the state
    // file is written there and tests do not share one.
    void SetUp() override {
        config = std::make_unique<EnvGuard>("VELMORA_CONFIG_DIR", (dir.path() / "cfg").string());
    }
    /// Saves and loads the record through the state file.
    ViewRecord through_file(const ViewRecord& record) {
        // EXPECT is used because fatal ASSERT macros only work in void functions. A failed load
        // yields an empty ViewRecord, so the test goes on and fails on its own checks.
        EXPECT_TRUE(save_view_state(record));
        std::optional<ViewRecord> loaded = load_view_state();
        EXPECT_TRUE(loaded.has_value());
        return loaded.value_or(ViewRecord{});
    }
    void keys(RecordingScreen& screen, const std::vector<std::string>& names,
              const std::function<void()>& process) {
        // Each key is handled by process before the next one is pushed, so the keys act in order
        // on the updated view.
        for (const std::string& name : names) {
            push_key(screen, name);
            process();
        }
    }

    // Members are destroyed in reverse order of declaration, so config goes before the directory
    // its value points into.
    TempDir dir;
    std::unique_ptr<EnvGuard> config;
};

TEST_F(ViewStateTest, EditorComesBackWithTextPositionsSearchAndUndo) {
    std::string path = dir.write("f.txt", "one\r\ntwo\r\nthree");
    RecordingScreen screen(24, 80);
    Editor editor({{path, "f.txt"}});
    editor.attach(screen);
    // Typing x on the first line, moving down and typing y edits two lines. ^F then opens a
    // search, and the text typed after it, ending in a newline, becomes the search term.
    keys(screen, {"x", "KEY_DOWN", "y"}, [&] { editor.process_pending_keys(); });
    push_key(screen, "^F");
    screen.push_text(U"thr\n");
    editor.process_pending_keys();
    ASSERT_EQ(editor.window_content[0], U"xone");
    Editor::set_flags(false, false, true, true, "utf-8");

    // The copy is built from what came back out of the file, so every checked field must survive
    // both writing and reading.
    std::unique_ptr<Editor> copy = Editor::from_record(through_file(editor.view_record()));
    EXPECT_EQ(copy->window_content, editor.window_content);
    EXPECT_EQ(copy->line_sep, "\r\n");
    EXPECT_EQ(copy->file, path);
    EXPECT_EQ(copy->display_name, "f.txt");
    EXPECT_EQ(copy->cpos, editor.cpos);
    EXPECT_EQ(copy->wpos, editor.wpos);
    EXPECT_TRUE(copy->unsaved_progress);
    EXPECT_EQ(copy->search.text, U"thr");
    ASSERT_EQ(copy->history.undo_stack().size(), editor.history.undo_stack().size());

    // The recreated editor undoes the saved edits, and a save writes the whole text.
    RecordingScreen screen2(24, 80);
    copy->attach(screen2);
    // Two undo steps take back both typed characters.
    keys(screen2, {"^Z", "^Z"}, [&] { copy->process_pending_keys(); });
    EXPECT_EQ(copy->window_content[0], U"one");
    EXPECT_EQ(copy->window_content[1], U"two");
    copy->action_save();
    std::ifstream in(path, std::ios::binary);
    std::string saved((std::istreambuf_iterator<char>(in)), {});
    // The separator restored as line_sep puts CRLF back between the lines on save.
    EXPECT_EQ(saved, "one\r\ntwo\r\nthree");
}

TEST_F(ViewStateTest, AFileNotYetReadIsSavedWhole) {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + "\n";
    std::string path = dir.write("big.txt", text);
    Editor editor({{path, "big.txt"}});
    // A 2000-line file is not read completely at construction, so the record must carry the part
    // still unread.
    ASSERT_FALSE(editor.fully_loaded());
    std::unique_ptr<Editor> copy = Editor::from_record(through_file(editor.view_record()));
    // 2000 lines, each ending in a newline, give 2001 lines, the last one empty.
    ASSERT_EQ(copy->window_content.size(), 2001u);
    // Emptying the file on disk before saving shows that the saved text comes from the record, not
    // from a new read.
    dir.write("big.txt", "");
    copy->action_save();
    std::ifstream in(path, std::ios::binary);
    std::string saved((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(saved, text);
}

TEST_F(ViewStateTest, AResumedViewSentBackKeepsItsTextAndOldStateFilesStillLoad) {
    std::string path = dir.write("f.txt", "alpha\nbeta\r\n\ngamma");
    Editor editor({{path, "f.txt"}});
    // The edit makes the text differ from the file, so a view reloaded from disk would fail the
    // checks below.
    editor.window_content.edit(0) = U"xalpha";
    // The resumed view reads its text from the state file; sending it back copies that text
    // into the next state file, which replaces the one it is read from.
    std::unique_ptr<Editor> resumed = Editor::from_record(through_file(editor.view_record()));
    resumed->window_content.edit(3) = U"gamma!";
    // Second round trip: the text is now read from the state file that this save overwrites, and
    // it must still come through whole.
    std::unique_ptr<Editor> again = Editor::from_record(through_file(resumed->view_record()));
    // The text has four lines: alpha, beta, an empty one and gamma, with the CRLF after beta
    // counting as one break.
    ASSERT_EQ(again->window_content.size(), 4u);
    EXPECT_EQ(again->window_content[0], U"xalpha");
    EXPECT_EQ(again->window_content[1], U"beta");
    EXPECT_EQ(again->window_content[3], U"gamma!");

    // A state file of the first form: the text inside the JSON record.
    ViewRecord old = resumed->view_record();
    // With no write_content, the record carries its text only in state["window_content"], and
    // loading must still find it there.
    old.write_content = nullptr;
    old.state["window_content"] = "one\ntwo";
    std::unique_ptr<Editor> from_old = Editor::from_record(through_file(old));
    ASSERT_EQ(from_old->window_content.size(), 2u);
    EXPECT_EQ(from_old->window_content[1], U"two");

    // A damaged text after the record is refused, not shown.
    ASSERT_TRUE(save_view_state(resumed->view_record()));
    // Appends bytes after a good record. load_view_state still returns a record, and the damage
    // only shows when from_record reads the text.
    std::ofstream(view_state_path(), std::ios::app | std::ios::binary) << "\xff\xfe";
    std::optional<ViewRecord> damaged = load_view_state();
    ASSERT_TRUE(damaged.has_value());
    EXPECT_THROW(Editor::from_record(*damaged), InvalidViewState);
}

TEST_F(ViewStateTest, HexEditorKeepsItsEditsAndItsWidth) {
    std::string content;
    // Bytes 0 to 39, so each byte value equals its position.
    for (int i = 0; i < 40; ++i) content.push_back(static_cast<char>(i));
    std::string path = dir.write("f.bin", content);
    // The last argument is the column count, as the checks on HexEditorSettings::columns below
    // show.
    HexEditor::set_flags(false, false, true, true, 16);
    RecordingScreen screen(30, 100);
    HexEditor editor({{path, "f.bin"}});
    editor.attach(screen);
    // Overwrite the first byte with AB, insert a cell after the second, delete the fourth.
    keys(screen, {"a", "b", "KEY_RIGHT", ">", "f", "f", "KEY_DC"},
         [&] { editor.process_pending_keys(); });
    std::string edited;
    editor.grid.load_all();
    editor.grid.stream_bytes([&](std::string_view piece) { edited += piece; });
    ViewRecord record = through_file(editor.view_record());

    // Start-up of the resuming process set another width: the saved one wins.
    HexEditor::set_flags(false, false, true, true, 32);
    std::unique_ptr<HexEditor> copy = HexEditor::from_record(record);
    // from_record also sets the shared setting back to the saved 16, not only the copy's grid.
    EXPECT_EQ(HexEditorSettings::columns, 16);
    EXPECT_EQ(copy->grid.columns(), 16);
    std::string restored;
    copy->grid.stream_bytes([&](std::string_view piece) { restored += piece; });
    EXPECT_EQ(restored, edited);
    EXPECT_EQ(copy->cpos, editor.cpos);
    EXPECT_TRUE(copy->unsaved_progress);
    HexGrid::Cell first = copy->grid.cell(0);
    EXPECT_EQ(first.entry, "AB");  // still drawn as an edit
    // Restores the shared width so later tests start from 16.
    HexEditor::set_flags(false, false, true, true, 16);
}

TEST_F(ViewStateTest, DiffViewerInItsOverviewReturnsToTheComparison) {
    std::string a = dir.write("a.txt", "same\nold\nx\ny\nz\n");
    std::string b = dir.write("b.txt", "same\nnew\nx\ny\nz\n");
    RecordingScreen screen(30, 100);
    DiffViewer viewer({{a, "a.txt"}, {b, "b.txt"}});
    viewer.attach(screen);
    // Two steps down, then F13 switches to the overview, as the assertion shows.
    keys(screen, {"KEY_DOWN", "KEY_DOWN", "KEY_F(13)"}, [&] { viewer.process_pending_keys(); });
    ASSERT_TRUE(viewer.displaying_overview);
    ViewRecord record = through_file(viewer.view_record());

    // The files change meanwhile: the saved lines are shown, not the files.
    dir.write("b.txt", "changed\n");
    // The copy is built after b.txt changed, and the checks below show it works from the saved
    // lines.
    std::unique_ptr<DiffViewer> copy = DiffViewer::from_record(record);
    RecordingScreen screen2(30, 100);
    copy->attach(screen2);
    copy->render_screen();
    EXPECT_TRUE(copy->displaying_overview);
    EXPECT_NE(screen2.text().find("Similiarity (%):"), std::string::npos);
    keys(screen2, {"^Q"}, [&] { copy->process_pending_keys(); });
    EXPECT_FALSE(copy->displaying_overview);
    // Leaving the overview returns to the comparison at row 2, the row reached by the two steps
    // down before saving.
    EXPECT_EQ(copy->rpos.row, 2);
    EXPECT_EQ(copy->row_count(), 6);  // same, old, new, x, y, z
    EXPECT_EQ(screen2.row_text(1).substr(0, 5), "2 old");
}

TEST_F(ViewStateTest, DamagedStateFilesDoNotLoad) {
    // Each case is written raw over the state file. Loading must fail and leave the file's bytes
    // as they were.
    std::string path = view_state_path();
    // head supplies the format name and version; the "not ours" case leaves them out.
    const std::string head = R"({"format":"velmora-view-state","version":1,)";
    struct Case {
        const char* name;
        std::string content;
    } cases[] = {
        {"empty", ""},
        {"truncated", head + R"("view_type":"Editor")"},
        {"not ours", R"({"view_type":"Editor","state":{}})"},
        {"unsupported kind", head + R"("view_type":"Pager","view_module":"x","state":{}})"},
        {"state not a map", head + R"("view_type":"Editor","view_module":"velmora.curses.editor",)"
                                   R"("state":[1]})"},
    };
    for (const Case& c : cases) {
        std::ofstream(path, std::ios::binary) << c.content;
        EXPECT_FALSE(load_view_state().has_value()) << c.name;
        std::ifstream in(path, std::ios::binary);
        std::string after((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(after, c.content) << c.name << ": a failed load changes nothing";
    }
    // Positions that point outside the text are kept inside it, also those of undo steps.
    std::string text_path = dir.write("t.txt", "ab\ncd\n");
    RecordingScreen screen(24, 80);
    Editor editor({{text_path, "t.txt"}});
    editor.attach(screen);
    keys(screen, {"x"}, [&] { editor.process_pending_keys(); });
    ViewRecord edited = editor.view_record();
    // After typing x, the text is "xab", "cd" and an empty line. A cursor at (99, 99) is pulled in
    // to Position(2, 0), because row 2 is the empty last line and 0 is its only column.
    edited.state["cpos"] = {99, 99};
    for (const char* key : {"pre_cpos", "post_cpos", "pre_spos", "post_spos"}) {
        // The positions stored in the first undo step point outside the text as well. Undoing and
        // redoing that step must not stop the editor.
        edited.state["history"]["undo"][0][key] = {50, 50};
    }
    std::unique_ptr<Editor> odd = Editor::from_record(edited);
    EXPECT_EQ(odd->cpos, Position(2, 0));
    RecordingScreen screen2(24, 80);
    odd->attach(screen2);
    keys(screen2, {"^Z", "^Y"}, [&] { odd->process_pending_keys(); });
    EXPECT_TRUE(odd->running);

    // Well formed, but a field of the wrong type.
    ViewRecord record{"Editor"};
    // A number where a list of files is expected.
    record.state = {{"files", 3}};
    EXPECT_THROW(Editor::from_record(record), InvalidViewState);
    // window_content is a list here rather than a string, and it is refused the same way.
    record.state = {{"files", nlohmann::json::array()}, {"window_content", {"a"}}};
    EXPECT_THROW(Editor::from_record(record), InvalidViewState);
}

}  // namespace
}  // namespace velmora::test
