// Hostile inputs against the main options: every input of the table is run through every option
// set by the real binary. Whatever the input, vlx must end on its own (no time-out), must not be
// killed by a signal, must exit with one of its own statuses (0 or 1), must not end in the
// handler for unexpected failures, and must say on standard error why it refused an input.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "run_binary.hpp"
#include "temp_dir.hpp"

namespace velmora::test {
namespace {

using namespace std::chrono_literals;

enum class Expect {
    READ,     // read as (possibly empty or lossy) content
    REFUSED,  // not read; a message says so (-a still shows the attributes it has)
};

struct HostileInput {
    const char* label;
    /// Makes the input inside the folder and returns the command-line word that names it.
    std::function<std::string(const TempDir&)> make;
    Expect expect;
    /// Why the case cannot run here (empty: it runs).
    std::function<std::string()> skip_reason = [] { return std::string(); };
};

std::string file_with(const TempDir& dir, const std::string& name, std::string_view bytes) {
    return dir.write(name, bytes);
}

std::string utf16le(std::u16string_view text, bool bom) {
    std::string out = bom ? std::string("\xff\xfe") : std::string();
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

const std::vector<HostileInput>& hostile_inputs() {
    static const std::vector<HostileInput> inputs = {
        {"empty file", [](const TempDir& d) { return file_with(d, "empty", ""); }, Expect::READ},
        {"one byte", [](const TempDir& d) { return file_with(d, "one", "a"); }, Expect::READ},
        {"only line separators",
         [](const TempDir& d) {
             return file_with(d, "separators",
                              "\n\r\n\r\v\f\x1c\x1d\x1e\xc2\x85\xe2\x80\xa8\xe2\x80\xa9\n\n");
         },
         Expect::READ},
        {"NUL bytes",
         [](const TempDir& d) { return file_with(d, "nul", std::string("a\0b\0\0\nc\0", 8)); },
         Expect::READ},
        {"lone continuation bytes",
         [](const TempDir& d) { return file_with(d, "cont", "a\x80\xbf b\n"); }, Expect::READ},
        {"truncated sequences",
         [](const TempDir& d) {
             return file_with(d, "trunc", "\xc3 \xe2\x82 \xf0\x9f\x98\nend\xe2");
         },
         Expect::READ},
        {"overlong encodings",
         [](const TempDir& d) {
             return file_with(d, "overlong", "\xc0\xaf \xe0\x80\xaf \xf0\x80\x80\xaf\n");
         },
         Expect::READ},
        {"encoded surrogates",
         [](const TempDir& d) { return file_with(d, "surrogate", "x\xed\xa0\x80y\xed\xbf\xbf\n"); },
         Expect::READ},
        {"bytes F5 to FF",
         [](const TempDir& d) {
             std::string bytes;
             for (int b = 0xF5; b <= 0xFF; ++b) bytes.push_back(static_cast<char>(b));
             return file_with(d, "high", bytes + "\n");
         },
         Expect::READ},
        {"code points above U+10FFFF",
         [](const TempDir& d) {
             return file_with(d, "above", "\xf4\x90\x80\x80 \xf7\xbf\xbf\xbf\n");
         },
         Expect::READ},
        {"UTF-16 with BOM",
         [](const TempDir& d) {
             return file_with(d, "u16bom", utf16le(u"caf\u00e9 1+2\n\u4e16\n", true));
         },
         Expect::READ},
        {"UTF-16 without BOM",
         [](const TempDir& d) {
             return file_with(d, "u16", utf16le(u"caf\u00e9 1+2\n\u4e16\n", false));
         },
         Expect::READ},
        {"directory",
         [](const TempDir& d) {
             std::filesystem::create_directory(d.path() / "folder");
             return d.file("folder");  // an empty one: its files would be read
         },
         Expect::READ},
        {"FIFO nobody writes to",
         [](const TempDir& d) {
             std::string path = d.file("fifo");
             if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
             return path;
         },
         Expect::READ},
        {"/dev/null", [](const TempDir&) { return std::string("/dev/null"); }, Expect::READ},
        {"socket",
         [](const TempDir& d) {
             std::string path = d.file("socket");
             int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
             if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                 throw std::runtime_error("cannot make a socket");
             }
             ::close(fd);  // the socket file stays; opening it fails
             return path;
         },
         Expect::REFUSED},
        {"unreadable file",
         [](const TempDir& d) {
             std::string path = file_with(d, "locked", "secret\n");
             ::chmod(path.c_str(), 0);
             return path;
         },
         Expect::REFUSED,
         [] {
             return ::geteuid() == 0
                        ? std::string("running as root, where mode 000 does not stop reading")
                        : std::string();
         }},
        {"newline and escape sequence in the name",
         [](const TempDir& d) { return file_with(d, "odd\nname\x1b[31mred", "1+2 a\n"); },
         Expect::READ},
        {"name starting with a dash",
         [](const TempDir& d) {
             file_with(d, "-dash", "1+2 a\n");
             return std::string("./-dash");
         },
         Expect::READ},
    };
    return inputs;
}

const std::vector<std::vector<std::string>>& option_sets() {
    static const std::vector<std::vector<std::string>> sets = {
        {},        {"-n"},     {"-l"},     {"-e"},        {"--chr"},     {"-u"},     {"--sort"},
        {"[1:3]"}, {"find=a"}, {"--eval"}, {"--hexview"}, {"--strings"}, {"--b64e"}, {"--sf"},
        {"-s"},    {"--wc"},   {"--cc"},   {"-a"},        {"-m"},
    };
    return sets;
}

std::string describe(const std::vector<std::string>& options) {
    std::string text;
    for (const std::string& o : options) text += (text.empty() ? "" : " ") + o;
    return text.empty() ? "(no option)" : text;
}

/// The checks every run must pass, whatever the input.
void expect_sound_end(const RunResult& r, const std::string& label) {
    EXPECT_FALSE(r.timed_out) << label << ": hangs";
    EXPECT_EQ(r.signal, 0) << label << ": killed by signal " << r.signal;
    EXPECT_TRUE(r.status == 0 || r.status == 1) << label << ": exit status " << r.status;
    EXPECT_EQ(r.err.find("If this Exception is unexpected"), std::string::npos)
        << label << ": an unexpected failure:\n"
        << r.err;
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << label << ":\n" << r.err;
    EXPECT_EQ(r.err.find("runtime error:"), std::string::npos) << label << ":\n" << r.err;
}

RunResult run_on(const std::string& word, const std::vector<std::string>& options,
                 const std::string& cwd, std::chrono::milliseconds timeout = 15s) {
    std::vector<std::string> args{word};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("--nb");  // found lines must not wait for Enter
    RunOptions o;
    o.cwd = cwd;
    o.timeout = timeout;
    return run_vlx(args, o);
}

struct Job {
    const HostileInput* input;
    std::string word;
    const std::vector<std::string>* options;
    std::string cwd;
    RunResult result;
};

/// Runs the jobs on a few threads at once: the matrix is a few hundred short runs.
void run_all(std::vector<Job>& jobs) {
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (std::size_t k; (k = next++) < jobs.size();) {
            jobs[k].result = run_on(jobs[k].word, *jobs[k].options, jobs[k].cwd);
        }
    };
    std::vector<std::thread> threads;
    const unsigned count = std::max(2u, std::min(4u, std::thread::hardware_concurrency()));
    for (unsigned t = 0; t < count; ++t) threads.emplace_back(worker);
    for (std::thread& t : threads) t.join();
}

// One test per hostile input, each running the input through every option set.
class BadInputMatrix : public testing::TestWithParam<std::size_t> {};

TEST_P(BadInputMatrix, EndsSoundlyUnderEveryOption) {
    const HostileInput& input = hostile_inputs()[GetParam()];
    if (std::string skip = input.skip_reason(); !skip.empty())
        GTEST_SKIP() << input.label << ": " << skip;
    TempDir dir;
    const std::string word = input.make(dir);
    std::vector<Job> jobs;
    for (const auto& options : option_sets())
        jobs.push_back({&input, word, &options, dir.path().string(), {}});
    run_all(jobs);
    for (const Job& job : jobs) {
        const std::string label = std::string(input.label) + " / " + describe(*job.options);
        expect_sound_end(job.result, label);
        if (input.expect == Expect::REFUSED && *job.options != std::vector<std::string>{"-a"}) {
            // Reading content: "... Skipping NAME ..." on stderr; the reports (checksums, hex
            // view) name the failure's kind in their own place instead.
            EXPECT_TRUE(job.result.err.find("Skipping") != std::string::npos ||
                        job.result.out.find("Error") != std::string::npos)
                << label << ": no message:\n"
                << job.result.out << "\n---\n"
                << job.result.err;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(HostileInputs, BadInputMatrix,
                         testing::Range<std::size_t>(0, hostile_inputs().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             std::string name;
                             for (char c : std::string(hostile_inputs()[info.param].label)) {
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             }
                             return name;
                         });

// A FIFO that has a writer is read until the writer closes it. The writer here holds the FIFO
// open for reading and writing (which never waits), writes, waits until vlx took the bytes out
// of the pipe, then closes: vlx sees the end only then.
TEST(BadInput, FifoWithAWriterIsReadUntilTheWriterCloses) {
    TempDir dir;
    const std::string path = dir.file("fifo");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::string text = "from the writer\n";
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    std::thread writer([fd] {
        for (int waited = 0; waited < 1500; ++waited) {  // 15 s at most
            int unread = 0;
            if (::ioctl(fd, FIONREAD, &unread) == 0 && unread == 0) break;
            std::this_thread::sleep_for(10ms);
        }
        ::close(fd);
    });
    RunResult r = run_on(path, {"-n"}, dir.path().string());
    writer.join();
    expect_sound_end(r, "FIFO with a writer");
    EXPECT_EQ(r.out, "1) from the writer\n");
}

// A 100 MB file of one line: a few options that take the whole line at once.
TEST(BadInput, HundredMegabyteSingleLine) {
    TempDir dir;
    const std::string path = dir.file("long");
    {
        std::ofstream f(path, std::ios::binary);
        std::string block(1 << 20, 'a');
        for (int i = 0; i < 100; ++i)
            f.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    const std::vector<std::vector<std::string>> sets = {{"-l"}, {"find=b"}, {"--cc"}};
    for (const auto& options : sets) {
        RunResult r = run_on(path, options, dir.path().string(), 60s);
        expect_sound_end(r, "100 MB line / " + describe(options));
    }
}

}  // namespace
}  // namespace velmora::test
