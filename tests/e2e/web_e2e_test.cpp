// Web addresses as sources (-U) and the update notice after -h and -v, through the real binaries,
// against a server of our own on 127.0.0.1. No test reaches any other address.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>

#include "const/build_info.hpp"
#include "local_http_server.hpp"
#include "run_binary.hpp"
#include "sha256.hpp"
#include "temp_dir.hpp"

namespace velmora::test {
namespace {

// Runs vlx and vlxs against LocalHttpServer instances whose handlers map request paths to canned
// replies. Each test checks standard output, error text, exit status, and side effects such as
// temporary files and peak memory. UrlSourceE2E serves bodies, a redirect, a 404, a page that
// never answers and a large body for -U. UpdateCheckE2E serves release metadata as JSON and points
// each run at it through VELMORA_UPDATE_URL. Tests that could hang set a harness timeout and
// assert that it was not reached.
const std::string CHANGELOG = "https://github.com/velmora/velmora/blob/main/CHANGELOG.md";

// Loopback only, also when the environment names a proxy.
RunOptions local_options(std::map<std::string, std::string> env = {}) {
    RunOptions options;
    options.env = std::move(env);
    // Both spellings of the variable are set to "*", so a proxy named in the inherited environment
    // is bypassed.
    options.env["no_proxy"] = "*";
    options.env["NO_PROXY"] = "*";
    // The child gets a closed stdin, so it has no input to read.
    options.close_stdin = true;
    return options;
}

std::string error_text(const std::string& url) {
    // The program prints this text in place of the content of an address it could not open;
    // callers add the trailing newline.
    return "Error at opening the following url:\n" + url;
}

class UrlSourceE2E : public ::testing::Test {
  protected:
    // The handler is called with each request path. Unknown paths get a 404 with a body, which the
    // program must report as a failure rather than print as content.
    LocalHttpServer server_{[](const std::string& path) {
        HttpReply r;
        if (path == "/one" || path == "/a-rather-long-page-name.txt") {
            r.body = "one a\none b\n";
        } else if (path == "/two") {
            r.body = "two\n";
        } else if (path == "/moved") {
            r.status = 301;
            r.headers = {{"Location", "/two"}};
        } else if (path == "/silent") {
            r.never_answer = true;
        } else if (path == "/big") {
            r.body = "0123456789abcdefghijklmnopqrstuvwxyz\n";
            // The 37-byte line is repeated to 100 MiB (100 << 20 bytes).
            r.repeat_to_size = 100u << 20;
        } else {
            r.status = 404;
            r.body = "no such page";
        }
        return r;
    }};
};

TEST_F(UrlSourceE2E, PrintsBodiesAfterTheFilesInAddressOrder) {
    TempDir dir;
    std::string file = dir.write("local.txt", "local\n");
    TempDir tmp;
    // The local file prints first, then the addresses in the order given, /two before /one. TMPDIR
    // points at a fresh directory that is checked afterwards.
    RunResult r = run_vlx({file, "-U", server_.url("/two"), server_.url("/one")},
                          local_options({{"TMPDIR", tmp.path().string()}}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "local\ntwo\none a\none b\n");
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path())) << "temporary files are removed";
}

TEST_F(UrlSourceE2E, FollowsRedirects) {
    RunResult r = run_vlx({"-U", server_.url("/moved")}, local_options());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "two\n");
    // requests() lists paths in arrival order, so this shows a single hop and no repeated request.
    EXPECT_EQ(server_.requests(), (std::vector<std::string>{"/moved", "/two"}));
}

TEST_F(UrlSourceE2E, FailuresShowTheErrorTextAsContent) {
    int closed_port;
    {
        // The server is built and destroyed in its own scope, leaving a port number with nothing
        // listening behind it.
        LocalHttpServer gone([](const std::string&) { return HttpReply{}; });
        closed_port = gone.port();
    }
    const std::string refused = "http://127.0.0.1:" + std::to_string(closed_port) + "/x";
    const std::string bare = "127.0.0.1:" + std::to_string(server_.port()) + "/one";
    struct Case {
        std::string word;
        std::string shown;  // the address the error text names
    };
    const Case cases[] = {
        {server_.url("/missing"), server_.url("/missing")},  // error status
        {refused, refused},                                  // nothing listens
        {bare, "https://" + bare},  // no scheme: tried as https, which this server does not speak
    };
    for (const Case& c : cases) {
        RunResult r = run_vlx({"-U", c.word}, local_options());
        // Failures still exit with 0; the error text takes the place of the address's content.
        EXPECT_EQ(r.status, 0) << c.word << ": " << r.err;
        EXPECT_EQ(r.out, error_text(c.shown) + "\n") << c.word;
    }
}

TEST_F(UrlSourceE2E, ServerThatNeverAnswersTimesOut) {
    RunOptions options = local_options();
    // The harness allows 15 s, so the program must give up on /silent by itself, print its error
    // text and go on to /two.
    options.timeout = std::chrono::seconds(15);
    RunResult r = run_vlx({"-U", server_.url("/silent"), server_.url("/two")}, options);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, error_text(server_.url("/silent")) + "\ntwo\n");
}

TEST_F(UrlSourceE2E, CtrlCEndsAWaitingFetchAndRemovesTheTemporaryFile) {
    TempDir tmp;
    RunOptions options = local_options({{"TMPDIR", tmp.path().string()}});
    // The interrupt is sent 500 ms in, while the fetch from /silent is still waiting.
    options.interrupt_after = std::chrono::milliseconds(500);
    options.timeout = std::chrono::seconds(15);
    RunResult r = run_vlx({"-U", server_.url("/silent")}, options);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.out, "");  // ended by the interrupt, not by the time-out's error text
    EXPECT_EQ(r.err, "\n\nKeyboardInterrupt \n");
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

TEST_F(UrlSourceE2E, AddressIsTheDisplayNameOfItsContent) {
    // Up to 30 characters the address is shown whole; longer ones are shortened to the first 20,
    // "..." and the last 10.
    std::string short_url = server_.url("/two");
    std::string long_url = server_.url("/a-rather-long-page-name.txt");
    // Guards that the short address stays within the 30-character limit whatever port the server
    // got.
    ASSERT_LE(short_url.size(), 30u);
    // 20 + 3 + 10 gives a 33-character display name.
    std::string long_shown = long_url.substr(0, 20) + "..." + long_url.substr(long_url.size() - 10);
    RunResult r = run_vlx({"-U", short_url, long_url, "--fp"}, local_options());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("<URL " + short_url + ">"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("<URL " + long_shown + ">"), std::string::npos) << r.out;
    // The long address's content is still printed in full; only its name is shortened.
    EXPECT_NE(r.out.find("one b"), std::string::npos) << r.out;
}

TEST_F(UrlSourceE2E, LargeResponseIsStreamedToTheFileNotHeldInMemory) {
    RunOptions options = local_options();
    options.timeout = std::chrono::seconds(60);
    // -m puts the content's digest in the output; the expected digest is the SHA-256 of the line
    // repeated to 100 MiB.
    RunResult r = run_vlx({"-U", server_.url("/big"), "-m"}, options);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(sha256_hex("0123456789abcdefghijklmnopqrstuvwxyz\n", 100u << 20)),
              std::string::npos)
        << r.out;
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    // The whole body in memory would be 100 MB alone. The sanitizer's shadow memory and larger
    // code raise the baseline of its build, still well below that.
#ifdef __SANITIZE_ADDRESS__
    constexpr long LIMIT_KIB = 96L * 1024;
#else
    // An 80 MiB limit, below the 100 MiB the body alone would take.
    constexpr long LIMIT_KIB = 80L * 1024;
#endif
    EXPECT_LT(usage.ru_maxrss, LIMIT_KIB) << "peak resident size in KiB";
}

// Versions relative to the running one, so that the cases survive a version bump.
struct Versions {
    // For a running M.N.P these are M.N.(P+1), (M+1).0.0, M.N.(P+1)rc1, M.(N+1).0b1 and 0.9.0.
    std::string current, patch, major, patch_pre, minor_pre, older;
};

Versions versions() {
    int major = 0, minor = 0, patch = 0;
    // Fields that are not parsed stay 0, and any suffix after the patch number is ignored.
    std::sscanf(std::string(VERSION).c_str(), "%d.%d.%d", &major, &minor, &patch);
    auto v = [](int a, int b, int c) {
        return std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c);
    };
    return {std::string(VERSION),
            v(major, minor, patch + 1),
            v(major + 1, 0, 0),
            v(major, minor, patch + 1) + "rc1",
            v(major, minor + 1, 0) + "b1",
            v(0, 9, 0)};
}

std::string metadata(const std::string& stable, const std::string& releases = "{}") {
    // The stable version goes in info.version; releases defaults to an empty object.
    return R"({"info":{"name":"velmora","version":")" + stable + R"("},"releases":)" + releases +
           "}";
}

class UpdateCheckE2E : public ::testing::Test {
  protected:
    // Declared before server_ so it is built first, because the handler captures this and reads
    // v_.
    Versions v_ = versions();
    LocalHttpServer server_{[this](const std::string& path) {
        HttpReply r;
        r.headers = {{"Content-Type", "application/json"}};
        if (path == "/stable") {
            r.body = metadata(v_.patch);
        } else if (path == "/major") {
            r.body = metadata(v_.major);
        } else if (path == "/pre") {
            r.body = metadata(v_.patch_pre);
        } else if (path == "/unsafe-pre") {
            r.body = metadata(v_.minor_pre);
        } else if (path == "/current-then-pre") {
            // The stable version equals the running one, but the releases list a later
            // pre-release, which the notice must report.
            r.body =
                metadata(v_.current,
                         R"({")" + v_.current + R"(":[{"upload_time":"2024-01-01T00:00:00"}],")" +
                             v_.patch_pre + R"(":[{"upload_time":"2024-06-01T00:00:00"}]})");
        } else if (path == "/current") {
            r.body = metadata(
                v_.current, R"({")" + v_.current + R"(":[{"upload_time":"2024-01-01T00:00:00"}]})");
        } else if (path == "/older") {
            r.body = metadata(v_.older);
        } else if (path == "/garbage") {
            r.body = "<html>not json</html>";
        } else if (path == "/silent") {
            r.never_answer = true;
        } else {
            // No body: unknown paths such as /missing get a bare 404.
            r.status = 404;
        }
        return r;
    }};

    RunResult version_with_index(const std::string& path, const std::string& option = "-v") {
        // VELMORA_UPDATE_URL sends the update check to this server.
        RunOptions options = local_options({{"VELMORA_UPDATE_URL", server_.url(path)}});
        options.timeout = std::chrono::seconds(15);
        return run_vlx({option}, options);
    }
};

TEST_F(UpdateCheckE2E, EachKindOfNoticeAfterTheVersionText) {
    const std::string changelog = "Take a look at the changelog here:\n" + CHANGELOG + "\n";
    const std::string stable_tail = "To update, run:\npython3 -m pip install --upgrade velmora\n";
    const std::string drastic =
        "Warning: Due to the drastic version increase, backwards compatibility is no longer "
        "guaranteed!\nYou may experience fundamental differences.\n";
    struct Case {
        std::string path;
        std::string err;
    };
    // Stable releases get the pip instruction. A major step for a stable release, or a minor step
    // for a pre-release, adds the warning; a patch pre-release gets neither.
    const Case cases[] = {
        {"/stable", "A new stable release of velmora is available: v" + v_.patch + "\n" +
                        stable_tail + changelog},
        {"/major", "A new stable release of velmora is available: v" + v_.major + "\n" +
                       stable_tail + drastic + changelog},
        {"/pre", "A new pre-release of velmora is available: v" + v_.patch_pre + "\n" + changelog},
        {"/unsafe-pre", "A new pre-release of velmora is available: v" + v_.minor_pre + "\n" +
                            drastic + changelog},
        {"/current-then-pre",
         "A new pre-release of velmora is available: v" + v_.patch_pre + "\n" + changelog},
        // nothing newer, or nothing readable: silent
        {"/current", ""},
        {"/older", ""},
        {"/garbage", ""},
        {"/missing", ""},
    };
    for (const Case& c : cases) {
        RunResult r = version_with_index(c.path);
        EXPECT_EQ(r.status, 0) << c.path;
        // The version text goes to stdout and the notice to stderr.
        EXPECT_NE(r.out.find("velmora " + v_.current), std::string::npos) << c.path;
        EXPECT_EQ(r.err, c.err) << c.path;
    }
}

TEST_F(UpdateCheckE2E, NoticeFollowsTheHelpOfBothPrograms) {
    RunResult vlx = version_with_index("/stable", "-h");
    EXPECT_EQ(vlx.status, 0);
    EXPECT_NE(vlx.out.find("Usage: vlx"), std::string::npos);
    // rfind(text, 0) == 0 tests that stderr starts with the notice.
    EXPECT_EQ(vlx.err.rfind("A new stable release of velmora is available: v" + v_.patch, 0), 0u)
        << vlx.err;

    RunOptions options = local_options({{"VELMORA_UPDATE_URL", server_.url("/pre")}});
    // vlxs reads the same variable, and its -v text names the REPL.
    RunResult vlxs = run_vlxs({"-v"}, options);
    EXPECT_EQ(vlxs.status, 0);
    EXPECT_NE(vlxs.out.find("velmora REPL " + v_.current), std::string::npos);
    EXPECT_EQ(vlxs.err.rfind("A new pre-release of velmora is available: v" + v_.patch_pre, 0), 0u)
        << vlxs.err;
}

TEST_F(UpdateCheckE2E, UnreachableOrSilentIndexIsSilentAndBounded) {
    int closed_port;
    {
        LocalHttpServer gone([](const std::string&) { return HttpReply{}; });
        closed_port = gone.port();
    }
    for (const std::string& url :
         {server_.url("/silent"), "http://127.0.0.1:" + std::to_string(closed_port) + "/json"}) {
        RunOptions options = local_options({{"VELMORA_UPDATE_URL", url}});
        // Each run is bounded at 10 s. A silent index or a refused connection must leave stderr
        // empty and must not hold back the version or help text.
        options.timeout = std::chrono::seconds(10);
        for (const char* option : {"-v", "-h"}) {
            RunResult r = run_vlx({option}, options);
            ASSERT_FALSE(r.timed_out) << url << " " << option;
            EXPECT_EQ(r.status, 0) << url << " " << option;
            EXPECT_EQ(r.err, "") << url << " " << option;
            EXPECT_FALSE(r.out.empty());
        }
    }
}

}  // namespace
}  // namespace velmora::test
