// Web sources and the update check: the version comparison, the reading of the index's metadata
// document, where the check looks, and reading addresses from a server on 127.0.0.1.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <optional>

#include "local_http_server.hpp"
#include "service/io/tmp_file_helper.hpp"
#include "web/curl_library.hpp"
#include "web/update_check.hpp"
#include "web/url_source.hpp"
#include "web/version_compare.hpp"

namespace velmora {
namespace {

using test::HttpReply;
using test::LocalHttpServer;

// One row of the version table: the installed version string, the latest version string, and the
// status that new_version_available must return for that pair.
struct VersionCase {
    const char* current;
    const char* latest;
    int status;
};

// The rows show how the status is chosen: a change in the last part only gives
// STATUS_STABLE_RELEASE_AVAILABLE (2.0.1 to 2.0.2), while a change in an earlier part gives the
// UNSAFE variant (2.0.1 to 2.1.0). A letter on the latest side picks the PRE_RELEASE statuses
// instead.
TEST(NewVersionAvailable, StatusForEachPairOfVersions) {
    const VersionCase cases[] = {
        // the documented examples
        {"2.0.1", "2.0.2", STATUS_STABLE_RELEASE_AVAILABLE},
        {"2.0.1", "2.1.0", STATUS_UNSAFE_STABLE_RELEASE_AVAILABLE},
        {"2.0.1", "3.0.0", STATUS_UNSAFE_STABLE_RELEASE_AVAILABLE},
        {"2.0.1", "2.0.1", STATUS_UP_TO_DATE},
        {"2.0.1", "2.0.2a", STATUS_PRE_RELEASE_AVAILABLE},
        {"2.0.1a", "2.0.1", STATUS_STABLE_RELEASE_AVAILABLE},
        {"2.0.2", "2.0.1", STATUS_UP_TO_DATE},
        // a pre-release that changes an earlier part
        {"2.0.1", "3.0.0a1", STATUS_UNSAFE_PRE_RELEASE_AVAILABLE},
        {"2.0.1", "2.1.0rc1", STATUS_UNSAFE_PRE_RELEASE_AVAILABLE},
        // one leading "v" is ignored on either side
        {"v2.0.1", "2.0.2", STATUS_STABLE_RELEASE_AVAILABLE},
        {"2.0.1", "v2.0.1", STATUS_UP_TO_DATE},
        // parts compare as numbers, not as text
        {"1.9.9", "1.10.0", STATUS_UNSAFE_STABLE_RELEASE_AVAILABLE},
        {"1.10.0", "1.9.9", STATUS_UP_TO_DATE},
        // lists of different lengths are filled with zero parts
        {"2.0", "2.0.1", STATUS_STABLE_RELEASE_AVAILABLE},
        {"2.0.1", "2.0", STATUS_UP_TO_DATE},
        {"2.0.1", "2.0.1.1", STATUS_STABLE_RELEASE_AVAILABLE},
        // letters: an older pre-release against a newer one, and the other way round
        {"2.0.1a", "2.0.1b", STATUS_PRE_RELEASE_AVAILABLE},
        {"2.0.1b", "2.0.1a", STATUS_UP_TO_DATE},
        {"2.0.1A", "2.0.1b", STATUS_PRE_RELEASE_AVAILABLE},
        // numbers longer than any machine integer
        {"1.0.99999999999999999999998", "1.0.99999999999999999999999",
         STATUS_STABLE_RELEASE_AVAILABLE},
        // what a failed check reports is never newer
        {"2.0.1", "0.0.0", STATUS_UP_TO_DATE},
    };
    // EXPECT_EQ rather than ASSERT_EQ, so one failing row does not hide the rows after it, and
    // each failure prints the pair being compared.
    for (const VersionCase& c : cases) {
        EXPECT_EQ(new_version_available(c.current, c.latest), c.status)
            << c.current << " against " << c.latest;
    }
}

// Traced: in "2.0.1" against "2.0.10a" the widest part is "10a" with three characters, so every
// part is left-padded with zeros to width three. "1" becomes "001", while "10a" stays as it is. In
// "1.2" against "1.2.3" no part is wider than one character, so there is no padding, and the
// shorter list only gains a trailing "0".
TEST(GenVersionTuples, PadsPartsToOneWidthAndListsToOneLength) {
    auto [a, b] = gen_version_tuples("2.0.1", "2.0.10a");
    EXPECT_EQ(a, (std::vector<std::string>{"002", "000", "001"}));
    EXPECT_EQ(b, (std::vector<std::string>{"002", "000", "10a"}));
    auto [c, d] = gen_version_tuples("1.2", "1.2.3");
    EXPECT_EQ(c, (std::vector<std::string>{"1", "2", "0"}));
    EXPECT_EQ(d, (std::vector<std::string>{"1", "2", "3"}));
}

// name labels the row in failure output, document is the raw metadata text handed to the parser,
// and latest is the version it must return for the installed version current.
struct MetadataCase {
    const char* name;
    const char* document;
    const char* current;
    const char* latest;
};

// The rows show the rule. When info.version differs from the installed version, it is returned as
// it is. When it matches, the release whose first file has the latest upload_time wins, and a
// release with no files counts as 1970. Any unreadable document gives "0.0.0".
TEST(LatestVersionFromMetadata, ReadsStableVersionOrNewestRelease) {
    const MetadataCase cases[] = {
        {"newer stable", R"({"info":{"version":"2.1.0"},"releases":{}})", "2.0.1", "2.1.0"},
        {"stable is current, later pre-release",
         R"({"info":{"version":"2.0.1"},"releases":{
             "2.0.0":[{"upload_time":"2020-01-01T00:00:00"}],
             "2.1.0a1":[{"upload_time":"2022-05-01T10:00:00"}],
             "2.0.1":[{"upload_time":"2021-01-01T00:00:00"}]}})",
         "2.0.1", "2.1.0a1"},
        {"stable is current and newest",
         R"({"info":{"version":"2.0.1"},"releases":{
             "2.0.0":[{"upload_time":"2020-01-01T00:00:00"}],
             "2.0.1":[{"upload_time":"2021-01-01T00:00:00"}]}})",
         "2.0.1", "2.0.1"},
        {"first file decides",
         R"({"info":{"version":"2.0.1"},"releases":{
             "2.0.1":[{"upload_time":"2021-01-01T00:00:00"}],
             "2.2.0b1":[{"upload_time":"2020-01-01T00:00:00"},{"upload_time":"2030-01-01T00:00:00"}]}})",
         "2.0.1", "2.0.1"},
        {"release without files counts as 1970",
         R"({"info":{"version":"2.0.1"},"releases":{"2.0.1":[{"upload_time":"1999-01-01T00:00:00"}],
             "9.0.0b1":[]}})",
         "2.0.1", "2.0.1"},
        {"release without files beats one uploaded before 1970",
         R"({"info":{"version":"2.0.1"},"releases":{"2.0.1":[{"upload_time":"1965-01-01T00:00:00"}],
             "9.0.0b1":[]}})",
         "2.0.1", "9.0.0b1"},
        {"ties keep the document's order",
         R"({"info":{"version":"2.0.1"},"releases":{
             "3.0.0rc1":[{"upload_time":"2022-01-01T00:00:00"}],
             "2.9.0rc1":[{"upload_time":"2022-01-01T00:00:00"}]}})",
         "2.0.1", "3.0.0rc1"},
        {"stable differs: releases not consulted",
         R"({"info":{"version":"2.0.2"},"releases":{"5.0.0a1":[{"upload_time":"2030-01-01T00:00:00"}]}})",
         "2.0.1", "2.0.2"},
        {"malformed releases keep the stable version",
         R"({"info":{"version":"2.0.1"},"releases":{"3.0.0":[{"time":"x"}]}})", "2.0.1", "2.0.1"},
        {"not JSON", "<html>gateway error</html>", "2.0.1", "0.0.0"},
        {"empty", "", "2.0.1", "0.0.0"},
        {"no info", R"({"releases":{}})", "2.0.1", "0.0.0"},
        {"version not a text", R"({"info":{"version":3}})", "2.0.1", "0.0.0"},
        {"document is a list", R"([1,2,3])", "2.0.1", "0.0.0"},
    };
    // Each row runs independently, and the row's name is printed if its result is wrong.
    for (const MetadataCase& c : cases) {
        EXPECT_EQ(latest_version_from_metadata(c.document, c.current), c.latest) << c.name;
    }
}

// Sets an environment variable (or removes it when value is nullptr) for the lifetime of the
// object, then puts back whatever was there before.
class EnvVar {
  public:
    EnvVar(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string before setenv runs, because POSIX allows a later
        // setenv to invalidate the pointer returned by getenv.
        if (const char* old = ::getenv(name)) old_ = old;
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    // If the variable did not exist before, it is removed again, so the test leaves the
    // environment as it found it.
    ~EnvVar() {
        if (old_) {
            ::setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }

  private:
    std::string name_;
    std::optional<std::string> old_;
};

// Each block has its own EnvVar, so every setting is restored before the next block runs.
TEST(UpdateMetadataUrl, EnvironmentOverridesOrSwitchesOff) {
    {
        EnvVar unset("VELMORA_UPDATE_URL", nullptr);
        std::optional<std::string> url = update_metadata_url("velmora");
        ASSERT_TRUE(url.has_value());
        // With no override, the default address must contain the package name with the {package}
        // placeholder already filled in.
        EXPECT_NE(url->find("velmora"), std::string::npos);
        EXPECT_EQ(url->find("{package}"), std::string::npos);
    }
    {
        EnvVar local("VELMORA_UPDATE_URL", "http://127.0.0.1:9/pypi/{package}/json");
        EXPECT_EQ(update_metadata_url("velmora"), "http://127.0.0.1:9/pypi/velmora/json");
    }
    // Both "off" and an empty value switch the check off. This is distinct from an unset variable,
    // which falls back to the default address.
    for (const char* off : {"off", ""}) {
        EnvVar disabled("VELMORA_UPDATE_URL", off);
        EXPECT_FALSE(update_metadata_url("velmora").has_value()) << '"' << off << '"';
    }
}

// The file is read in binary mode so that the NUL byte and the \r\n bytes of the /binary reply
// compare byte for byte.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Members are built in declaration order, so the proxy variables are set before the server starts.
// They are destroyed in reverse order, so the server stops before the environment is restored.
class ReadUrl : public ::testing::Test {
  protected:
    // Loopback only, also when the environment names a proxy.
    EnvVar no_proxy_{"no_proxy", "*"};
    EnvVar no_proxy_upper_{"NO_PROXY", "*"};
    // Maps each request path to a canned reply. Any path not listed gets a 404 with a body, which
    // the client must not return as content.
    LocalHttpServer server_{[](const std::string& path) {
        HttpReply r;
        if (path == "/text") {
            r.body = "first line\nsecond line\n";
        } else if (path == "/binary") {
            // The length is passed explicitly because the literal begins with a NUL byte, which
            // would end a plain C-string conversion at length zero.
            r.body = std::string("\x00\xff\x1b[31m\r\n", 8);
        } else if (path == "/moved") {
            r.status = 302;
            r.headers = {{"Location", "/text"}};
        } else if (path == "/loop") {
            r.status = 302;
            r.headers = {{"Location", "/loop"}};
        } else if (path == "/to-file") {
            r.status = 302;
            // A redirect from HTTP to a file: address, which the table expects to end as the error
            // text rather than as file contents.
            r.headers = {{"Location", "file:///etc/passwd"}};
        } else if (path == "/broken") {
            r.status = 500;
            r.body = "server trace";
        } else if (path == "/cut") {
            r.body = "partial";
            // The announced size of 1000 bytes is larger than the 7 bytes actually sent, so the
            // transfer is cut short. The table expects this to count as a failure.
            r.announced_size = 1000;
        } else {
            r.status = 404;
            r.body = "not here";
        }
        return r;
    }};
};

// Every case goes through both read_url and read_url_into_file. The file must receive exactly what
// read_url returns, including the error text.
TEST_F(ReadUrl, BodyOrErrorTextForEachKindOfAnswer) {
    struct Case {
        std::string path;
        std::string expected;  // empty: the error text for the address
    };
    const Case cases[] = {
        {"/text", "first line\nsecond line\n"},
        {"/binary", std::string("\x00\xff\x1b[31m\r\n", 8)},
        {"/moved", "first line\nsecond line\n"},
        {"/missing", ""},
        {"/broken", ""},
        {"/loop", ""},
        {"/to-file", ""},
        {"/cut", ""},
    };
    for (const Case& c : cases) {
        std::string url = server_.url(c.path);
        // An empty expected value stands for the error message, which names the exact address that
        // was requested.
        std::string expected =
            c.expected.empty() ? "Error at opening the following url:\n" + url : c.expected;
        EXPECT_EQ(read_url(url), expected) << c.path;
        // A fresh temporary name is generated for each case, and the file is unlinked afterwards
        // so that cases do not read each other's output.
        TmpFileHelper tmp;
        std::string path = tmp.generate_temp_file_name();
        read_url_into_file(url, path);
        EXPECT_EQ(read_file(path), expected) << c.path << " into a file";
        ::unlink(path.c_str());
    }
}

TEST_F(ReadUrl, AddressWithoutSchemeIsTriedWithHttps) {
    // The server speaks plain HTTP, so the https attempt fails, and the error names it.
    std::string bare = "127.0.0.1:" + std::to_string(server_.port()) + "/text";
    EXPECT_EQ(read_url(bare), "Error at opening the following url:\nhttps://" + bare);
}

// The server is created and then destroyed inside the inner block, so the port was a real, bound
// one but is no longer listening when read_url connects.
TEST(ReadUrlRefused, ClosedPortGivesErrorText) {
    int port;
    {
        LocalHttpServer gone([](const std::string&) { return HttpReply{}; });
        port = gone.port();
    }
    std::string url = "http://127.0.0.1:" + std::to_string(port) + "/x";
    EXPECT_EQ(read_url(url), "Error at opening the following url:\n" + url);
}

// libcurl is opened at run time: a machine without it (or with something else under its name)
// gets a message that says what is missing and what to install, never a crash.
TEST(LoadCurlApi, MissingLibraryOrFunctionIsAClearError) {
    struct Case {
        const char* library;
        const char* reason;  // part of the message that says what went wrong
    };
    // The first name cannot be opened at all. The second opens but lacks curl_global_init, so each
    // failure path of load_curl_api is exercised once.
    const Case cases[] = {
        {"libvelmora-no-such-curl.so.4", "libvelmora-no-such-curl.so.4: cannot open shared object"},
        {"libz.so.1", "libz.so.1 has no function curl_global_init"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        // load_curl_api must throw. If it returns normally, ADD_FAILURE records that the load
        // unexpectedly succeeded.
        try {
            load_curl_api(c.library);
            ADD_FAILURE() << "loading did not fail";
        } catch (const std::runtime_error& e) {
            std::string message = e.what();
            // rfind with start position 0 only matches at the very beginning, so this checks that
            // the message starts with the fixed prefix.
            EXPECT_EQ(
                message.rfind("libcurl is needed for web addresses and could not be loaded (", 0),
                0u)
                << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
            EXPECT_NE(message.find("(Debian package libcurl4)"), std::string::npos) << message;
        }
    }
}

}  // namespace
}  // namespace velmora
