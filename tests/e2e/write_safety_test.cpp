// Nothing is lost when a write fails: every file vlx writes (missing files written from standard
// input, the settings file) is either complete or not touched at all when the disk is full or
// read-only, and no temporary file stays behind: not after a failed write, not after Ctrl+C and
// not after the reader of the output went away.
//
// A full or read-only disk is a small tmpfs that the test mounts itself. That needs root (or the
// capability to mount); elsewhere those tests are skipped with a message. Permissions (mode 555)
// would not do: root, which these tests often run as, ignores them.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_binary.hpp"
#include "temp_dir.hpp"

namespace velmora::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string text_of(std::size_t size) {
    std::string text;
    for (std::size_t i = 0; text.size() < size; ++i)
        text += "line " + std::to_string(i) + " of the new content\n";
    return text;
}

/// A folder with a 64 KiB tmpfs mounted on `disk/`, a settings folder and an empty TMPDIR of its
/// own, so that the test can list what a run leaves behind.
class WriteSafety : public testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(tmp_dir());
        fs::create_directories(disk());
        if (::mount("tmpfs", disk().c_str(), "tmpfs", 0, "size=64k,mode=0777") != 0) {
            int err = errno;
            GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(err)
                         << "); the full and read-only disk cases need root";
        }
        mounted_ = true;
    }
    void TearDown() override {
        if (mounted_) ::umount2(disk().c_str(), MNT_DETACH);
    }

    fs::path disk() const { return dir_.path() / "disk"; }
    fs::path tmp_dir() const { return dir_.path() / "tmp"; }

    /// Writes filler files until the tmpfs has no room left.
    void fill_disk() const {
        std::string block(4096, 'x');
        for (int i = 0;; ++i) {
            std::ofstream f(disk() / ("filler" + std::to_string(i)), std::ios::binary);
            f.write(block.data(), static_cast<std::streamsize>(block.size()));
            f.flush();
            if (!f) break;
            if (i > 64) break;  // 64 KiB cannot hold more than this
        }
    }
    void remount_read_only() const {
        ASSERT_EQ(::mount("tmpfs", disk().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"), 0)
            << std::strerror(errno);
    }

    RunResult vlx(const std::vector<std::string>& args, const std::string& input,
                  const fs::path& config_dir) const {
        RunOptions o;
        o.stdin_text = input;
        o.cwd = dir_.path().string();
        o.env["TMPDIR"] = tmp_dir().string();
        o.env["VELMORA_CONFIG_DIR"] = config_dir.string();
        return run_vlx(args, o);
    }

    /// The settings file inside `config_dir`, written like the program writes it.
    static fs::path settings_file(const fs::path& config_dir) {
        return config_dir / "velmora" / "vlx.config";
    }

    TempDir dir_;
    bool mounted_ = false;
};

void expect_no_temporary_files(const fs::path& dir, const std::string& label) {
    for (const std::string& name : entries(dir)) {
        EXPECT_EQ(name.find(".vlx-"), std::string::npos)
            << label << ": temporary file left: " << name;
        EXPECT_EQ(name.rfind("vlx_", 0), std::string::npos)
            << label << ": temporary file left: " << name;
        EXPECT_FALSE(name.size() > 7 && name[0] == '.' &&
                     name.find(".config.") != std::string::npos)
            << label << ": temporary file left: " << name;
    }
}

// A missing file named on the command line is written from standard input, with "-" (standard
// input is a source) and without (the content is asked for): on a disk too small for it, the
// file does not appear at all, and the failure is reported.
TEST_F(WriteSafety, MissingFileFromStandardInputIsWholeOrAbsent) {
    const std::string content = text_of(200 * 1024);
    for (bool full : {false, true}) {
        for (bool dash : {true, false}) {
            const std::string label =
                std::string(full ? "full disk" : "too small disk") + (dash ? ", with -" : "");
            if (full) fill_disk();
            const fs::path target = disk() / (dash ? "new_dash.txt" : "new.txt");
            std::vector<std::string> args{target.string()};
            if (dash) args.push_back("-");
            RunResult r = vlx(args, content, dir_.path() / "config");
            EXPECT_FALSE(r.timed_out) << label;
            EXPECT_EQ(r.signal, 0) << label;
            EXPECT_FALSE(fs::exists(target))
                << label << ": a cut file of " << fs::file_size(target) << " bytes";
            EXPECT_NE(r.err.find("Error: The file '" + target.string() + "' could not be written."),
                      std::string::npos)
                << label << ":\n"
                << r.err;
            expect_no_temporary_files(disk(), label);
            EXPECT_EQ(entries(tmp_dir()), std::vector<std::string>()) << label;
        }
    }
}

// A missing file in folders that do not exist yet: the folders made for it go again when the
// file cannot be written.
TEST_F(WriteSafety, FoldersMadeForAMissingFileAreRemovedWhenItsWriteFails) {
    const fs::path target = disk() / "new" / "deeper" / "file.txt";
    RunResult r = vlx({target.string(), "-"}, text_of(200 * 1024), dir_.path() / "config");
    EXPECT_EQ(r.signal, 0);
    EXPECT_NE(r.err.find("could not be written"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(disk() / "new"));
    EXPECT_EQ(entries(tmp_dir()), std::vector<std::string>());
}

// The same content on a disk with room enough is written completely (the test's own check that
// the failure above comes from the disk).
TEST_F(WriteSafety, MissingFileIsWrittenCompletelyWhenItFits) {
    const std::string content = text_of(20 * 1024);
    const fs::path target = disk() / "fits.txt";
    RunResult r = vlx({target.string(), "-"}, content, dir_.path() / "config");
    EXPECT_EQ(r.status, 0) << r.err;
    std::ifstream f(target, std::ios::binary);
    std::string written((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(written == content) << written.size() << " of " << content.size() << " bytes";
    EXPECT_EQ(entries(tmp_dir()), std::vector<std::string>());
}

TEST_F(WriteSafety, MissingFileOnReadOnlyDiskIsNotCreated) {
    remount_read_only();
    const fs::path target = disk() / "new.txt";
    RunResult r = vlx({target.string(), "-"}, "some text\n", dir_.path() / "config");
    EXPECT_EQ(r.signal, 0);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_NE(r.err.find("Error: The file '" + target.string() + "' could not be written."),
              std::string::npos)
        << r.err;
    EXPECT_EQ(entries(tmp_dir()), std::vector<std::string>());
}

// A settings change that cannot be written keeps the old settings file as it was.
TEST_F(WriteSafety, SettingsFileStaysUntouchedWhenItsWriteFails) {
    const fs::path config_dir = disk() / "config";
    const std::string old_settings = "[COMMANDS]\n\n[CONSTS]\npeek_size = \"7\"\n\n";
    fs::create_directories(settings_file(config_dir).parent_path());
    std::ofstream(settings_file(config_dir), std::ios::binary) << old_settings;

    for (const char* how : {"full", "read-only"}) {
        if (std::string(how) == "full") {
            fill_disk();
        } else {
            remount_read_only();
        }
        RunResult r = vlx({"--config"}, "peek_size\n9\n", config_dir);
        EXPECT_EQ(r.signal, 0) << how;
        EXPECT_NE(
            r.err.find("Could not write to config file:\n\t" + settings_file(config_dir).string()),
            std::string::npos)
            << how << ":\n"
            << r.err;
        std::ifstream f(settings_file(config_dir), std::ios::binary);
        std::string now((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        EXPECT_EQ(now, old_settings) << how;
        expect_no_temporary_files(settings_file(config_dir).parent_path(), how);
    }
}

// Standard input, echo words, base64-decoded files and copies of FIFOs become temporary files in
// TMPDIR; a TMPDIR without room for them fails with a message, nothing half-written stays there,
// and a cut input is not printed as if it were the whole.
TEST_F(WriteSafety, TemporaryFilesOnAFullTemporaryDirectory) {
    const std::string content = text_of(200 * 1024);
    std::string encoded;
    {
        // base64 of the content, written outside the small disk
        static const char* ALPHABET =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (std::size_t i = 0; i + 2 < content.size(); i += 3) {
            unsigned v = (static_cast<unsigned char>(content[i]) << 16) |
                         (static_cast<unsigned char>(content[i + 1]) << 8) |
                         static_cast<unsigned char>(content[i + 2]);
            for (int k = 3; k >= 0; --k) encoded += ALPHABET[(v >> (6 * k)) & 63];
        }
    }
    const std::string b64_file = dir_.write("encoded.b64", encoded);
    // Words of at most 16 KiB each: the system limits the length of one argument.
    std::vector<std::string> echo_args{"--echo"};
    for (std::size_t at = 0; at < content.size(); at += 16 * 1024)
        echo_args.push_back(content.substr(at, 16 * 1024));
    struct Case {
        const char* label;
        std::vector<std::string> args;
        std::string input;
        bool prints_content;  // false: a failed decoding shows the file as it is
    } cases[] = {
        {"standard input kept as a file", {"-", "-l"}, content, true},
        {"echo words", echo_args, "", true},
        {"base64-decoded file", {b64_file, "--b64d"}, "", false},
    };
    for (const Case& c : cases) {
        RunOptions o;
        o.stdin_text = c.input;
        o.env["TMPDIR"] = disk().string();
        o.env["VELMORA_CONFIG_DIR"] = (dir_.path() / "config").string();
        RunResult r = run_vlx(c.args, o);
        EXPECT_EQ(r.signal, 0) << c.label;
        EXPECT_FALSE(r.timed_out) << c.label;
        EXPECT_NE(r.err, "") << c.label;
        // 64 KiB of it would fit: printing them would show the cut file as the input.
        if (c.prints_content) {
            EXPECT_LT(r.out.size(), 16u * 1024) << c.label << ": the cut content was printed";
        }
        EXPECT_EQ(entries(disk()), std::vector<std::string>()) << c.label;
    }
    // Printed as it arrives, standard input needs no room there at all.
    RunOptions o;
    o.stdin_text = content;
    o.env["TMPDIR"] = disk().string();
    RunResult streamed = run_vlx({"-"}, o);
    EXPECT_EQ(streamed.status, 0) << streamed.err;
    EXPECT_TRUE(streamed.out == content) << streamed.out.size() << " bytes printed";
    EXPECT_EQ(entries(disk()), std::vector<std::string>());
}

// Temporary files go away however the run ends. These cases need no mount.
class TemporaryFiles : public testing::Test {
  protected:
    void SetUp() override { fs::create_directories(tmp_dir()); }
    fs::path tmp_dir() const { return dir_.path() / "tmp"; }
    RunOptions options(const std::string& input) const {
        RunOptions o;
        o.stdin_text = input;
        o.cwd = dir_.path().string();
        o.env["TMPDIR"] = tmp_dir().string();
        return o;
    }
    TempDir dir_;
};

TEST_F(TemporaryFiles, RemovedWhenASignalEndsTheRun) {
    // Ctrl+C ends watching as the user's choice; a closed terminal, `timeout` or a service
    // manager end the run with the status a shell gives a process ended by that signal.
    struct Case {
        const char* name;
        int signal;
        int status;
    };
    const Case cases[] = {
        {"Ctrl+C", SIGINT, 0},
        {"SIGTERM", SIGTERM, 128 + SIGTERM},
        {"SIGHUP", SIGHUP, 128 + SIGHUP},
    };
    for (const Case& c : cases) {
        // Watching never ends by itself: the signal comes while the input's temporary file
        // exists, once the content was shown.
        RunOptions o = options("watched text\n");
        o.signal = c.signal;
        o.signal_when = [this](const RunResult& r) {
            return r.out.find("watched text") != std::string::npos && !entries(tmp_dir()).empty();
        };
        RunResult r = run_vlx({"-", "--watch"}, o);
        EXPECT_FALSE(r.timed_out) << c.name;
        EXPECT_EQ(r.signal, 0) << c.name;
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.out, "watched text\n") << c.name;
        EXPECT_EQ(entries(tmp_dir()), std::vector<std::string>()) << c.name;
    }
}

TEST_F(TemporaryFiles, RemovedAfterTheReaderWentAway) {
    RunOptions o = options(text_of(8 << 20));
    o.stdout_limit = 4096;
    RunResult r = run_vlx({"-", "-n"}, o);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(entries(tmp_dir()), std::vector<std::string>());
}

TEST_F(TemporaryFiles, RemovedAfterAFailure) {
    // Standard input and echo words become temporary files; the unknown encoding then fails the
    // run through the top-level handler.
    RunOptions o = options("piped text\n");
    RunResult r = run_vlx({"-", "--echo", "a", "b"}, o);
    EXPECT_EQ(r.signal, 0);
    RunResult failed = run_vlx({"-", "enc=no-such-encoding"}, o);
    EXPECT_EQ(failed.signal, 0);
    EXPECT_NE(failed.err.find("LookupError"), std::string::npos) << failed.err;
    EXPECT_EQ(entries(tmp_dir()), std::vector<std::string>());
}

}  // namespace
}  // namespace velmora::test
