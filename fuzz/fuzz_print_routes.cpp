// The printing routes against the whole-content path. Random content (every line end, invalid
// UTF-8, colour sequences, long lines, Ctrl+Z, byte-order marks) is printed in-process with a
// random option set, encoding and settings:
//   - by file name through the whole-content path and through the route the option set takes,
//     with random piece sizes: the same output, messages and status;
//   - from standard input written in random bursts, and redirected from the file: the same as
//     the same input written at once.
// The input's first bytes choose the option set, the settings, the encoding and the sizes.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "entry.hpp"
#include "fuzz_input.hpp"
#include "processor/printing/output.hpp"
#include "processor/printing/query_printer.hpp"
#include "processor/printing/piece_reader.hpp"
#include "processor/printing/piece_route.hpp"
#include "service/report/file_widths.hpp"

namespace {

namespace fs = std::filesystem;

// Indexed by the first input byte modulo its size; each entry is appended after the file name or
// "-" as the run's arguments.
const std::vector<std::vector<std::string>> OPTION_SETS = {
    {},
    {"-n"},
    {"-e"},
    {"--eol"},
    {"--chr"},
    {"-b"},
    {"-l"},
    {"-u"},
    {"-u", "-n"},
    {"-p"},
    {"-p", "-n", "find=a"},
    {"-r"},
    {"-r", "-n"},
    {"--sort"},
    {"--sortl", "find=e", "-g"},
    {"--strings"},
    {"-B"},
    {"-B", "--b64e"},
    {"--b64e"},
    {"find=a"},
    {"find=a", "-g"},
    {"find=a", "-G"},
    {"find=a", "--nk", "-g"},
    {"match=[0-9]+", "-g", "-n"},
    {"find=e", "replace=E"},
    {"-n", "-e", "find=a"},
    {"trunc=2:9"},
    {"trunc=1::2", "-n"},
    {"trunc=-3:"},
    {"[1:4]"},
    {"[::-1]", "-e"},
    {"--dec"},
    {"--hex", "-n"},
    {"--sf"},
    {"-s"},
};

// The empty entry means no encoding option is added (see the check before `push_back` below).
const std::vector<std::string> ENCODINGS = {
    "", "enc=utf-16", "enc=utf-32", "enc=utf-8-sig", "enc=latin-1", "enc=utf-16-le", "enc=cp1252"};

// Appended after the `[CONSTS]` header of the configuration file; the empty entry leaves the
// defaults.
const std::vector<std::string> SETTINGS = {
    "",
    "grep_context_lines = \"1\"\n",
    "strip_color_on_pipe = \"False\"\n",
    "ignore_unknown_bytes = \"True\"\n",
    "peek_size = \"2\"\n",
};

// Compared with the defaulted `==`, so output, error text and exit status must all agree for two
// runs to count as the same.
struct Run {
    std::string out;
    std::string err;
    int status = 0;
    bool operator==(const Run&) const = default;
};

// Seeks back first because the memory file's offset sits at the end after the run wrote to it;
// reads until `read` returns 0 or fails.
std::string read_all(int fd) {
    std::string text;
    ::lseek(fd, 0, SEEK_SET);
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

/// Moves descriptor `from` onto `to` for the life of the object.
class Redirect {
  public:
    // Keeps a duplicate of `to` before overwriting it, so the destructor can put the original
    // descriptor back.
    Redirect(int from, int to) : to_(to), saved_(::dup(to)) { ::dup2(from, to); }
    ~Redirect() {
        ::dup2(saved_, to_);
        ::close(saved_);
    }
    Redirect(const Redirect&) = delete;
    Redirect& operator=(const Redirect&) = delete;

  private:
    int to_, saved_;
};

// NONE reads `/dev/null`, AT_ONCE and BURSTS feed a pipe from a writer thread, FILE opens the
// input file directly.
enum class Stdin { NONE, AT_ONCE, BURSTS, FILE };

/// One run of `vlx args...` in this process, with standard input as `how` says.
Run run_vlx(const std::vector<std::string>& args, const std::string& content, Stdin how,
            const std::string& file, std::uint32_t seed) {
    // Memory files capture the program's output in-process; they are read back only after the
    // redirects end.
    const int out = ::memfd_create("out", 0), err = ::memfd_create("err", 0);
    int in = -1;
    int pipe_fds[2] = {-1, -1};
    if (how == Stdin::FILE) {
        in = ::open(file.c_str(), O_RDONLY);
    } else if (how == Stdin::NONE) {
        in = ::open("/dev/null", O_RDONLY);
    } else {
        (void)::pipe(pipe_fds);
        in = pipe_fds[0];
    }
    // The pipe is fed from its own thread because content larger than the pipe's buffer would
    // block a write made before `entry_point` starts reading; closing the write end gives the
    // program its end of input.
    std::thread writer;
    if (pipe_fds[1] >= 0) {
        writer = std::thread([&content, how, seed, fd = pipe_fds[1]] {
            std::mt19937 random(seed);
            std::size_t at = 0;
            while (at < content.size()) {
                std::size_t size = content.size() - at;
                // Bursts are 1 to 97 bytes; the seed fixes their sizes, so the same input always
                // cuts the content the same way.
                if (how == Stdin::BURSTS) size = std::min<std::size_t>(size, 1 + random() % 97);
                const ssize_t n = ::write(fd, content.data() + at, size);
                if (n <= 0) break;
                at += static_cast<std::size_t>(n);
                if (how == Stdin::BURSTS) std::this_thread::yield();
            }
            ::close(fd);
        });
    }
    Run run;
    {
        // Scoped so that all three descriptors are restored, in reverse order, before the captured
        // output is read back.
        Redirect to_out(out, STDOUT_FILENO), to_err(err, STDERR_FILENO), from_in(in, STDIN_FILENO);
        std::vector<std::string> words = args;
        words.insert(words.begin(), "vlx");
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        // each run reads its inputs afresh, as a new process would
        velmora::clear_file_width_caches();
        // `words` outlives the call, so the `char*` pointers taken from it stay valid throughout.
        run.status = velmora::entry_point(static_cast<int>(words.size()), argv.data());
    }
    ::close(in);
    // Joined only after `in` is closed and the run has returned; the thread captures `content` by
    // reference, so it must end before this function does.
    if (writer.joinable()) writer.join();
    run.out = read_all(out);
    run.err = read_all(err);
    ::close(out);
    ::close(err);
    return run;
}

// Set once in `LLVMFuzzerInitialize` and removed at exit.
std::string g_folder;

// Prints both runs in full before aborting, so the recorded crash shows how they differ.
void require_same(const Run& got, const Run& want, const char* what) {
    if (got == want) return;
    std::fprintf(stderr,
                 "status %d / %d\n--- got out (%zu bytes)\n%s\n--- want out (%zu bytes)\n%s\n"
                 "--- got err\n%s\n--- want err\n%s\n",
                 got.status, want.status, got.out.size(), got.out.c_str(), want.out.size(),
                 want.out.c_str(), got.err.c_str(), want.err.c_str());
    velmora::fuzz::require(false, what);
}

}  // namespace

// The folder name carries the process id, so parallel fuzzing processes each get their own
// configuration and temporary files.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_folder =
        (fs::temp_directory_path() / ("vlx-fuzz-routes-" + std::to_string(::getpid()))).string();
    fs::create_directories(g_folder + "/config/velmora");
    fs::create_directories(g_folder + "/tmp");
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(g_folder, ignored);
    });
    ::setenv("VELMORA_CONFIG_DIR", (g_folder + "/config").c_str(), 1);
    ::setenv("TMPDIR", (g_folder + "/tmp").c_str(), 1);
    ::setenv("VELMORA_UPDATE_URL", "off", 1);
    ::unsetenv("NO_COLOR");
    // the pause after a hit would wait for a terminal
    velmora::wait_for_enter_hook() = [] {};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora;
    // Six bytes go to the choices below; the rest is the content. The upper bound keeps each
    // input's five runs short.
    if (size < 6 || size > 4096) return 0;
    fuzz::ByteReader reader(fuzz::as_text(data, size));
    std::vector<std::string> options = OPTION_SETS[reader.byte() % OPTION_SETS.size()];
    const std::string& settings = SETTINGS[reader.byte() % SETTINGS.size()];
    const std::string& encoding = ENCODINGS[reader.byte() % ENCODINGS.size()];
    if (!encoding.empty()) options.push_back(encoding);
    PieceSizes sizes;
    // Piece and backward sizes fall in 1..64 and the long-line size in 16..215.
    sizes.piece = 1 + reader.byte() % 64;
    sizes.backward = 1 + reader.byte() % 64;
    sizes.long_line = 16 + reader.byte() % 200;
    const std::string content(reader.rest());

    // Rewritten and truncated for every input, so settings from an earlier input never carry over.
    std::ofstream(g_folder + "/config/velmora/vlx.config", std::ios::trunc)
        << "[COMMANDS]\n\n[CONSTS]\n"
        << settings;
    const std::string file = g_folder + "/input.txt";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << content;

    std::vector<std::string> by_name{file};
    by_name.insert(by_name.end(), options.begin(), options.end());
    // The reference run uses only the whole-content path; the flag is cleared at once, so the next
    // run takes the option set's own route with the fuzzed piece sizes.
    whole_route_only() = true;
    const Run whole = run_vlx(by_name, content, Stdin::NONE, file, 0);
    whole_route_only() = false;
    piece_sizes() = sizes;
    const Run route = run_vlx(by_name, content, Stdin::NONE, file, 0);
    piece_sizes() = PieceSizes{};
    require_same(route, whole, "the route prints what the whole content prints");

    std::vector<std::string> from_stdin{"-"};
    from_stdin.insert(from_stdin.end(), options.begin(), options.end());
    // Multiplication wraps to 32 bits: size 10 gives 26544357610 mod 2^32 = 774553834.
    const std::uint32_t seed = static_cast<std::uint32_t>(size * 2654435761u);
    // Runs with default piece sizes and serves as the reference for both standard-input
    // comparisons.
    const Run at_once = run_vlx(from_stdin, content, Stdin::AT_ONCE, file, seed);
    piece_sizes() = sizes;
    const Run bursts = run_vlx(from_stdin, content, Stdin::BURSTS, file, seed);
    // The seed is unused here, since a FILE run starts no writer thread.
    const Run redirected = run_vlx(from_stdin, content, Stdin::FILE, file, seed);
    piece_sizes() = PieceSizes{};
    require_same(bursts, at_once, "standard input in bursts prints what it prints at once");
    require_same(redirected, at_once, "redirected standard input prints what a pipe prints");
    return 0;
}
