// The Debian package: made with CPack from the build, unpacked into a temporary root, and the
// unpacked programs, resources, manual pages and completions used from there.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <sstream>

#include "run_binary.hpp"
#include "service/io/subprocess.hpp"
#include "temp_dir.hpp"

namespace velmora::test {
namespace {

namespace fs = std::filesystem;

TEST(DebianPackage, UnpacksIntoAWorkingInstallation) {
    std::string dpkg_deb = find_program("dpkg-deb").value_or("");
    if (dpkg_deb.empty()) GTEST_SKIP() << "dpkg-deb is not installed";
    TempDir out;
    RunOptions slow;
    slow.timeout = std::chrono::seconds(100);
    RunResult made =
        run_binary(VELMORA_CPACK,
                   {"-G", "DEB", "--config", std::string(VELMORA_BUILD_DIR) + "/CPackConfig.cmake",
                    "-B", out.path().string()},
                   slow);
    ASSERT_EQ(made.status, 0) << made.out << made.err;
    const fs::path deb = out.path() / ("velmora_" + std::string(VELMORA_VERSION) + "_amd64.deb");
    ASSERT_TRUE(fs::exists(deb)) << made.out;

    // The libraries the programs link (libc6 alone in the default static build; a sanitizer
    // build adds its runtimes), and the programs that are opened or run only on demand.
    RunResult depends = run_binary(dpkg_deb, {"-f", deb.string(), "Depends"});
    EXPECT_NE(depends.out.find("libc6"), std::string::npos) << depends.out;
    RunResult recommends = run_binary(dpkg_deb, {"-f", deb.string(), "Recommends"});
    EXPECT_EQ(recommends.out, "libcurl4, libssl3, git, xclip\n");
    RunResult maintainer = run_binary(dpkg_deb, {"-f", deb.string(), "Maintainer"});
    EXPECT_NE(maintainer.out.find('@'), std::string::npos) << maintainer.out;

    std::string lintian = find_program("lintian").value_or("");
    if (lintian.empty()) {
        std::cout << "lintian is not installed (Debian package lintian): the package's policy "
                     "checks are skipped\n";
    } else {
        RunResult lint = run_binary(lintian, {"--no-tag-display-limit", deb.string()}, slow);
        // Errors and warnings only; informational tags (such as spellings inside the linked
        // libraries) do not count.
        std::string faults;
        std::istringstream lines(lint.out);
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("E: ") || line.starts_with("W: ")) faults += line + "\n";
        }
        EXPECT_EQ(faults, "");
        EXPECT_EQ(lint.status, 0) << lint.out << lint.err;
    }

    TempDir root;
    RunResult unpacked = run_binary(dpkg_deb, {"-x", deb.string(), root.path().string()});
    ASSERT_EQ(unpacked.status, 0) << unpacked.err;
    const fs::path usr = root.path() / "usr";
    for (const char* file :
         {"bin/vlx", "bin/vlxs", "share/velmora/signatures.json", "share/man/man1/vlx.1.gz",
          "share/man/man1/vlxs.1.gz", "share/bash-completion/completions/vlx",
          "share/bash-completion/completions/vlxs", "share/zsh/vendor-completions/_vlx",
          "share/fish/vendor_completions.d/vlx.fish",
          "share/fish/vendor_completions.d/vlxs.fish", "share/doc/velmora/copyright",
          "share/doc/velmora/changelog.gz"}) {
        EXPECT_TRUE(fs::is_regular_file(usr / file)) << file;
    }
    // The changelog's newest entry is the version being packaged.
    std::string gzip = find_program("gzip").value_or("");
    ASSERT_FALSE(gzip.empty());
    RunResult changelog =
        run_binary(gzip, {"-dc", (usr / "share/doc/velmora/changelog.gz").string()});
    EXPECT_TRUE(changelog.out.starts_with("velmora (" + std::string(VELMORA_VERSION) + ") "))
        << changelog.out.substr(0, 80);

    // One program: vlxs is a relative link to vlx, and started under that name it is the shell.
    EXPECT_TRUE(fs::is_symlink(usr / "bin/vlxs"));
    EXPECT_EQ(fs::read_symlink(usr / "bin/vlxs"), "vlx");
    RunOptions piped;
    piped.stdin_text = "hello\n";
    RunResult shell = run_binary((usr / "bin/vlxs").string(), {"-n"}, piped);
    EXPECT_EQ(shell.status, 0) << shell.err;
    EXPECT_NE(shell.out.find(" REPL "), std::string::npos) << shell.out;
    EXPECT_NE(shell.out.find(">>> hello\n1) hello\n"), std::string::npos) << shell.out;

    RunResult version = run_binary((usr / "bin/vlx").string(), {"-v"});
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_NE(version.out.find("velmora " + std::string(VELMORA_VERSION) + " - from " +
                               (usr / "bin").string()),
              std::string::npos)
        << version.out;

    std::string man = find_program("man").value_or("");
    if (man.empty()) GTEST_SKIP() << "man is not installed (Debian package man-db)";
    RunResult page = run_binary(man, {"-l", (usr / "share/man/man1/vlx.1.gz").string()});
    EXPECT_EQ(page.status, 0) << page.err;
    EXPECT_EQ(page.err, "");
    EXPECT_NE(page.out.find("--number"), std::string::npos);
}

}  // namespace
}  // namespace velmora::test
