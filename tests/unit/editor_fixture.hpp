#pragma once
// An editor on a small file in a temporary folder, drawn on a recording screen, with helpers that
// send keys the way a terminal delivers them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fullscreen/editor/editor.hpp"
#include "fullscreen/terminal/recording_screen.hpp"
#include "screen_keys.hpp"
#include "service/text/utf32.hpp"
#include "temp_dir.hpp"

namespace velmora::test {

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        Editor::set_indentation(U"\t", false);
        Editor::set_flags(false, false, true, true, "utf-8");
    }
    void TearDown() override { Editor::set_indentation(U"\t", false); }

    Editor& open(const std::string& content, const std::string& name = "f.txt",
                 std::string encoding = "utf-8") {
        Editor::set_flags(false, false, true, true, encoding);
        path = dir.write(name, content);
        editor = std::make_unique<Editor>(std::vector<FileEntry>{{path, name}});
        editor->attach(screen);
        editor->build_file_upto();
        return *editor;
    }
    /// Queues one key (see push_key).
    void push(const std::string& name) { push_key(screen, name); }
    /// Each key a separate event, as keys typed slower than the screen is drawn.
    void keys(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            push(name);
            editor->process_pending_keys();
        }
    }
    /// All keys queued first, as a prompt reads them: text typed in a row arrives at once.
    void script(const std::vector<std::string>& names) {
        for (const std::string& name : names) push(name);
        editor->process_pending_keys();
    }
    void type_each(const std::string& text) {
        for (char32_t c : to_u32(text)) {
            screen.push_text(std::u32string(1, c));
            editor->process_pending_keys();
        }
    }
    std::string content() const {
        std::string out;
        for (std::size_t i = 0; i < editor->window_content.size(); ++i) {
            if (i > 0) out += "\n";
            out += to_utf8(editor->window_content[i]);
        }
        return out;
    }
    std::pair<long long, long long> cursor() const { return editor->cpos.get_pos(); }

    TempDir dir;
    RecordingScreen screen{10, 40};
    std::string path;
    std::unique_ptr<Editor> editor;
};

}  // namespace velmora::test
