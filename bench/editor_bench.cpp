// The text editor without a terminal: an Editor on a RecordingScreen of 80x24, keys pushed as the
// terminal would deliver them, each timed up to the frame drawn after it.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCH=ON
//   cmake --build build-bench --target editor_bench && ./build-bench/bench/editor_bench
//
// The files are generated once in a folder under the system's temporary directory and removed
// at the end. VLX_BENCH_BIG_MB sets the size of the "big" file (default 1024); the jump file is
// 200 MB and the save file 100 MB.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "fullscreen/editor/editor.hpp"
#include "fullscreen/terminal/recording_screen.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t MB = 1u << 20;
constexpr char32_t CTRL_E = 5;
constexpr char32_t CTRL_Z = 26;

/// The folder of the generated files, removed when the program ends.
class BenchFiles {
  public:
    BenchFiles() {
        std::string templ = (fs::temp_directory_path() / "vlx_editor_bench_XXXXXX").string();
        if (::mkdtemp(templ.data()) != nullptr) folder_ = templ;
    }
    ~BenchFiles() {
        std::error_code ec;
        if (!folder_.empty()) fs::remove_all(folder_, ec);
    }

    /// `bytes` of numbered lines of `line_length` characters (line end included).
    std::string lines(const std::string& name, std::size_t bytes, std::size_t line_length) {
        fs::path path = folder_ / name;
        if (fs::exists(path)) return path.string();
        std::ofstream out(path, std::ios::binary);
        std::string block;
        for (std::size_t written = 0, n = 1; written < bytes; ++n) {
            std::string line = "line " + std::to_string(n) + " ";
            line.resize(line_length - 1, 'x');
            for (std::size_t i = 10; i + 1 < line.size(); i += 9) line[i] = ' ';
            line += '\n';
            block += line;
            written += line.size();
            if (block.size() >= 4 * MB) {
                out << block;
                block.clear();
            }
        }
        out << block;
        return path.string();
    }

    /// One line of `characters` words and blanks that ends in blanks, and a short second line.
    std::string long_line(const std::string& name, std::size_t characters) {
        fs::path path = folder_ / name;
        if (fs::exists(path)) return path.string();
        std::string line;
        line.reserve(characters + 16);
        while (line.size() + 5 <= characters) line += "word ";
        line.resize(characters, ' ');
        std::ofstream(path, std::ios::binary) << line << "\nend\n";
        return path.string();
    }

  private:
    fs::path folder_;
};

BenchFiles& files() {
    static BenchFiles instance;
    return instance;
}

std::size_t big_file_bytes() {
    const char* mb = std::getenv("VLX_BENCH_BIG_MB");
    return (mb != nullptr ? std::strtoull(mb, nullptr, 10) : 1024) * MB;
}

/// An editor drawing on its own recording screen.
struct Session {
    RecordingScreen screen{24, 80};
    std::unique_ptr<Editor> editor;

    explicit Session(const std::string& path) {
        editor = std::make_unique<Editor>(std::vector<FileEntry>{{path, path}});
        editor->attach(screen);
        editor->build_file_upto();
        editor->render_screen();
    }
    ~Session() { editor->detach(); }

    void keys() { editor->process_pending_keys(); }
};

/// Opening: construction (the first lines read), the lines for one screen, the first frame.
void BM_FirstFrameOfBigFile(benchmark::State& state) {
    std::string path = files().lines("big.txt", big_file_bytes(), 100);
    for (auto _ : state) {
        RecordingScreen screen(24, 80);
        Editor editor({{path, path}});
        editor.attach(screen);
        editor.build_file_upto();
        editor.render_screen();
        benchmark::DoNotOptimize(screen.cell(0, 0));
        editor.detach();
    }
    state.counters["file_MB"] = static_cast<double>(big_file_bytes() / MB);
}
BENCHMARK(BM_FirstFrameOfBigFile)->Unit(benchmark::kMillisecond);

/// One typed character up to its redrawn frame, in the middle of a screen of text.
void BM_KeyToFrame(benchmark::State& state) {
    Session s(files().lines("small.txt", 64 * 1024, 60));
    for (int i = 0; i < 10; ++i) s.screen.push_named("KEY_DOWN");
    s.keys();
    bool type = true;
    for (auto _ : state) {
        // Typing and taking it back keeps the row as it was.
        if (type) {
            s.screen.push_text(U"x");
        } else {
            s.screen.push_named("KEY_BACKSPACE");
        }
        type = !type;
        s.keys();
    }
}
BENCHMARK(BM_KeyToFrame)->Unit(benchmark::kMicrosecond);

/// 51 characters arriving at once (a paste through the terminal): one edit, one frame.
void BM_PasteOf51KeysToFrame(benchmark::State& state) {
    Session s(files().lines("small.txt", 64 * 1024, 60));
    for (auto _ : state) {
        s.screen.push_text(U"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxy");
        s.keys();
        state.PauseTiming();
        s.screen.push_key({.is_code = false, .code = 0, .ch = CTRL_Z});
        s.keys();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PasteOf51KeysToFrame)->Unit(benchmark::kMicrosecond);

/// End on a line of 1,000,000 characters, from its start.
void BM_EndOnMillionCharacterLine(benchmark::State& state) {
    Session s(files().long_line("long.txt", 1000000));
    for (auto _ : state) {
        s.screen.push_named("KEY_END");
        s.keys();
        state.PauseTiming();
        if (s.editor->cpos.col != 1000000) state.SkipWithError("End did not reach the line's end");
        s.screen.push_named("KEY_HOME");
        s.screen.push_named("KEY_HOME");
        s.keys();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EndOnMillionCharacterLine)->Unit(benchmark::kMillisecond);

/// A typed character at the end of a line of 1,000,000 characters, up to its frame.
void BM_TypeOnMillionCharacterLine(benchmark::State& state) {
    Session s(files().long_line("long.txt", 1000000));
    s.screen.push_named("KEY_END");
    s.keys();
    bool type = true;
    for (auto _ : state) {
        if (type) {
            s.screen.push_text(U"x");
        } else {
            s.screen.push_named("KEY_BACKSPACE");
        }
        type = !type;
        s.keys();
    }
}
BENCHMARK(BM_TypeOnMillionCharacterLine)->Unit(benchmark::kMillisecond);

/// ^E 1000000 Enter on a 200 MB file of 1,000,000+ lines, freshly opened.
void BM_JumpToLineMillion(benchmark::State& state) {
    std::string path = files().lines("jump.txt", 200 * MB, 200);
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<Session>(path);
        s->screen.push_key({.is_code = false, .code = 0, .ch = CTRL_E});
        s->screen.push_text(U"1000000");
        s->screen.push_named("KEY_ENTER");
        state.ResumeTiming();
        s->keys();
        state.PauseTiming();
        if (s->editor->cpos.row != 999999)
            state.SkipWithError("the jump did not land on line 1000000");
        s.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_JumpToLineMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

/// ^S of a 100 MB text, all lines loaded and one changed: encode, write, rename.
void BM_Save100MB(benchmark::State& state) {
    std::string path = files().lines("save.txt", 100 * MB, 100);
    Session s(path);
    s.editor->build_file();
    s.screen.push_text(U"x");
    s.keys();
    for (auto _ : state) {
        s.editor->unsaved_progress = true;
        s.editor->action_save();
        if (s.editor->unsaved_progress) state.SkipWithError(s.editor->error_bar.c_str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(path)));
}
BENCHMARK(BM_Save100MB)->Unit(benchmark::kMillisecond)->Iterations(5);

/// 800 ^Z in a row, each undoing one line break, with the frames the main loop draws meanwhile.
void BM_Undo800(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Session s(files().lines("small.txt", 64 * 1024, 60));
        for (int i = 0; i < 800; ++i) s.screen.push_named("KEY_ENTER");
        s.keys();
        if (s.editor->history.undo_stack().size() != 800) {
            state.SkipWithError("800 line breaks did not make 800 undo steps");
            break;
        }
        for (int i = 0; i < 800; ++i) {
            s.screen.push_key({.is_code = false, .code = 0, .ch = CTRL_Z});
        }
        state.ResumeTiming();
        s.keys();
        state.PauseTiming();
        if (!s.editor->history.undo_stack().empty() ||
            s.editor->window_content[0].rfind(U"line 1 ", 0) != 0) {
            state.SkipWithError("the undos did not bring the text back");
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Undo800)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
