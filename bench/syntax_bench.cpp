// Syntax highlighting in the editor: a key up to its frame on a 120x40 screen of colored Python,
// the first frame after a jump far into a Python file, and the tokenizer alone per language.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCH=ON
//   cmake --build build-bench --target syntax_bench && ./build-bench/bench/syntax_bench

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fullscreen/editor/editor.hpp"
#include "fullscreen/editor/editor_syntax.hpp"
#include "fullscreen/terminal/recording_screen.hpp"
#include "service/syntax/syntax_highlighter.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;

constexpr char32_t CTRL_E = 5;

/// Lines of everyday Python, with a docstring every few lines so that states carry over rows.
const std::vector<std::string>& python_lines() {
    static const std::vector<std::string> lines = {
        "import os.path  # the standard library",
        "",
        "class Reader(object):",
        "    \"\"\"Reads records from a file,",
        "    one per line.\"\"\"",
        "    def __init__(self, path, limit=0x10_00, scale=1.5e-3):",
        "        self.path = os.path.abspath(path)",
        "        self.items = [int(x) for x in range(limit) if x % 3 == 0 or x > 17]",
        "        print (f'{path!r} opened', len(self.items), file=sys.stderr)",
        "        return None if not self.items else self.items[-1] * scale",
        "    async def load(self, *args, **kwargs): await self._fill(args, kwargs)  # noqa",
        "    s = 'it\\'s a \"quoted\" text' + \"and another\" + r'\\d+'",
    };
    return lines;
}

class BenchFile {
  public:
    BenchFile(const std::string& name, std::size_t rows) {
        std::string templ = (fs::temp_directory_path() / "vlx_syntax_bench_XXXXXX").string();
        if (::mkdtemp(templ.data()) == nullptr) return;
        folder_ = templ;
        path_ = (folder_ / name).string();
        std::ofstream out(path_, std::ios::binary);
        const std::vector<std::string>& lines = python_lines();
        for (std::size_t i = 0; i < rows; ++i) out << lines[i % lines.size()] << '\n';
    }
    ~BenchFile() {
        std::error_code ec;
        if (!folder_.empty()) fs::remove_all(folder_, ec);
    }
    const std::string& path() const { return path_; }

  private:
    fs::path folder_;
    std::string path_;
};

/// One typed character (and, the next time, its removal) in the middle of a 120x40 screen of
/// colored code, up to the frame drawn after it.
void BM_HighlightedKeyToFrame(benchmark::State& state) {
    BenchFile file("code.py", 2000);
    RecordingScreen screen(40, 120);
    Editor editor({{file.path(), "code.py"}});
    editor.attach(screen);
    editor.build_file_upto();
    for (int i = 0; i < 20; ++i) screen.push_named("KEY_DOWN");
    screen.push_named("KEY_END");
    editor.process_pending_keys();
    bool type = true;
    for (auto _ : state) {
        if (type) {
            screen.push_text(U"\"");  // opens a string: the rest of the row changes color
        } else {
            screen.push_named("KEY_BACKSPACE");
        }
        type = !type;
        editor.process_pending_keys();
    }
    state.counters["rows_tokenized_per_key"] = benchmark::Counter(
        static_cast<double>(editor.syntax->tokenized_rows()), benchmark::Counter::kAvgIterations);
    editor.detach();
}
BENCHMARK(BM_HighlightedKeyToFrame)->Unit(benchmark::kMicrosecond);

/// ^E 500000 Enter in a freshly opened Python file: every row above is tokenized once. The same
/// file named ".txt" shows what loading and drawing take without highlighting.
void BM_FirstFrameAfterJump(benchmark::State& state, const std::string& name) {
    BenchFile file(name, 500100);
    for (auto _ : state) {
        state.PauseTiming();
        RecordingScreen screen(40, 120);
        auto editor = std::make_unique<Editor>(std::vector<FileEntry>{{file.path(), name}});
        editor->attach(screen);
        editor->build_file_upto();
        editor->render_screen();
        screen.push_key({.is_code = false, .code = 0, .ch = CTRL_E});
        screen.push_text(U"500000");
        screen.push_named("KEY_ENTER");
        state.ResumeTiming();
        editor->process_pending_keys();
        state.PauseTiming();
        editor->detach();
        editor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(BM_FirstFrameAfterJump, python, std::string("big.py"))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_CAPTURE(BM_FirstFrameAfterJump, plain, std::string("big.txt"))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

/// The tokenizer alone: the sample lines of Python in each language's rules.
void BM_TokenizeLine(benchmark::State& state, const std::string& language) {
    auto highlighter = SyntaxRegistry::builtin().get_plugin(language);
    std::vector<std::u32string> lines;
    for (const std::string& line : python_lines()) {
        lines.push_back(std::u32string(line.begin(), line.end()));
    }
    std::size_t chars = 0;
    for (auto _ : state) {
        SyntaxState s = NO_SYNTAX_STATE;
        for (const std::u32string& line : lines) {
            TokenizedLine t = highlighter->tokenize_line(std::u32string_view(line), s);
            s = t.state;
            chars += line.size();
            benchmark::DoNotOptimize(t.tokens.data());
        }
    }
    state.counters["lines"] = benchmark::Counter(
        static_cast<double>(lines.size() * state.iterations()), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(static_cast<std::int64_t>(chars));
}
BENCHMARK_CAPTURE(BM_TokenizeLine, python, std::string("python"));
BENCHMARK_CAPTURE(BM_TokenizeLine, autoit, std::string("autoit"));
BENCHMARK_CAPTURE(BM_TokenizeLine, c_cpp, std::string("c/c++"));
BENCHMARK_CAPTURE(BM_TokenizeLine, rust, std::string("rust"));

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
