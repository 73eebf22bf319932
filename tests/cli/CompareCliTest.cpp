// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/cli/ShellRun.h"
#include "tests/engine/TestImages.h"
#include "tests/support/ListingOrder.h"

namespace tessara {
namespace {

using Result = test::ShellResult;

// Runs tessara-cli with args; a command line that names the program itself
// (under another command) is run as it stands.
Result RunCli(const std::string& args, const test::TempDir& dir) {
    // A plain substring search: "compare ." gets the program put in front, while "cd DIR &&
    // PROGRAM compare ." already names it and is left alone.
    const bool whole = args.find(TESSARA_CLI) != std::string::npos;
    return test::RunShell(whole ? args : std::string(TESSARA_CLI) + " " + args, dir);
}

// Text after the last newline is dropped, so "a\nb" gives just "a", and empty text gives no lines.
// An empty line is kept as an empty string.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        out.push_back(text.substr(start, nl - start));
    return out;
}

class CompareCli : public ::testing::Test {
protected:
    void SetUp() override {
        // The runs' signature cache stays out of the user's cache folder.
        ::setenv("XDG_CACHE_HOME", scratch.File("xdg").c_str(), 1);
        // Greys 100 and 104 line up (10000 both ways), 112 matches nothing.
        test::WriteGreyJpeg(images.File("a.jpg"), 12, 9, 100);
        test::WriteGreyJpeg(images.File("b.jpg"), 12, 9, 104);
        test::WriteGreyJpeg(images.File("c.jpg"), 12, 9, 112);
        // Has a picture's extension but just three bytes that don't decode, so it is found by the
        // walk yet takes part in no pair.
        test::WriteFile(images.File("d.jpg"), {0xFF, 0xD8, 0xFF});
        test::WriteFile(images.File("notes.txt"), {'x'});
    }
    // Expects exit code 0, cuts the images folder from every path and ends each line with ";", so
    // a pair reads "a.jpg\tb.jpg\t10000;". Paths in other folders stay whole.
    std::string Rates(const std::string& args) {
        Result r = RunCli(args, scratch);
        EXPECT_EQ(r.code, 0) << r.err;
        std::string joined;
        for (const std::string& line : Lines(r.out)) {
            std::string l = line;
            // A line can hold the folder twice, once per path. Each pass erases one occurrence and
            // searches from the start again, so the loop needs no step of its own.
            for (std::size_t p; (p = l.find(images.Path() + "/")) != std::string::npos;) l.erase(p, images.Path().size() + 1);
            joined += l + ";";
        }
        return joined;
    }
    test::TempDir images, scratch;
};

TEST_F(CompareCli, PrintsPairsReachingTheThreshold) {
    // Threshold 0 lets pairs with rate 0 through as well, so three images give 3 * 2 = 6 lines.
    const std::string all = Rates("compare --threshold 0 " + images.Path());
    // Every ordered pair of the three decoded images, in image order, with tab-separated rates.
    EXPECT_EQ(std::count(all.begin(), all.end(), ';'), 6) << all;
    EXPECT_NE(all.find("a.jpg\tb.jpg\t10000;"), std::string::npos) << all;
    // The tab and the semicolon around the rate matter: a bare "0" would also be found at the end
    // of 10000.
    EXPECT_NE(all.find("c.jpg\ta.jpg\t0;"), std::string::npos) << all;
    // At 80: 100 and 104 line up both ways, 104 against 112 (bins moved up by two) one way only.
    const std::string at80 = Rates("compare " + images.Path());
    std::vector<std::string> pairs;
    for (std::size_t start = 0, end; (end = at80.find(';', start)) != std::string::npos; start = end + 1)
        pairs.push_back(at80.substr(start, end - start));
    // Sorted so that the comparison below checks which pairs are printed and not their order.
    std::sort(pairs.begin(), pairs.end());
    // b to c is there but c to b is not: rates depend on the direction, so a pair can reach the
    // threshold one way only.
    EXPECT_EQ(pairs, (std::vector<std::string>{"a.jpg\tb.jpg\t10000", "b.jpg\ta.jpg\t10000", "b.jpg\tc.jpg\t10000"}));
    EXPECT_EQ(Rates("compare --filter ext:txt " + images.Path()), "");
}

TEST_F(CompareCli, JsonAndVerbose) {
    Result r = RunCli("compare --format json --verbose " + images.Path(), scratch);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.out.front(), '[');
    EXPECT_NE(r.out.find("\"rate\": 10000}"), std::string::npos) << r.out;
    // The note goes to standard error, which keeps the JSON on standard output parseable even with
    // --verbose.
    EXPECT_NE(r.err.find("d.jpg"), std::string::npos) << "the undecodable file is listed";
    Result empty = RunCli("compare --format json --filter ext:none " + images.Path(), scratch);
    // No pairs still gives a valid JSON document, an empty array.
    EXPECT_EQ(empty.out, "[]\n");
}

TEST_F(CompareCli, SimilarListsEveryOtherImage) {
    // Gives the reference a second name in the searched folder, so comparing paths would not be
    // enough to leave it out.
    ASSERT_EQ(::link(images.File("a.jpg").c_str(), images.File("hard.jpg").c_str()), 0);
    const std::string out = Rates("similar " + images.File("a.jpg") + " " + images.Path());
    // The reference is never its own candidate, under any name.
    EXPECT_EQ(out.find("a.jpg"), std::string::npos) << out;
    EXPECT_EQ(out.find("hard.jpg"), std::string::npos) << out;
    EXPECT_NE(out.find("b.jpg\t10000;"), std::string::npos) << out;
    // similar applies no threshold here: a candidate with rate 0 is listed too.
    EXPECT_NE(out.find("c.jpg\t0;"), std::string::npos) << out;
    // b and c remain: a and hard.jpg are the reference itself, and d.jpg can't be decoded.
    EXPECT_EQ(std::count(out.begin(), out.end(), ';'), 2) << out;
    // d.jpg exists but is no valid picture. A missing reference gets a different message, checked
    // in ExitCodes.
    Result bad = RunCli("similar " + images.File("d.jpg") + " " + images.Path(), scratch);
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.err.find("cannot decode reference"), std::string::npos) << bad.err;
}

// Files are taken, and images numbered, in the walk's order: the directory's
// own, not sorted.
TEST_F(CompareCli, FilesAndImagesComeInTheDirectorysOwnOrder) {
    test::TempDir tree;
    std::filesystem::create_directories(tree.File("sub"));
    for (int i = 0; i < 24; ++i) {
        const std::string name = (i % 3 == 0 ? "sub/p" : "p") + std::to_string(i) + ".jpg";
        test::WriteGreyJpeg(tree.File(name), 8, 8, static_cast<std::uint8_t>(i * 10));
    }
    std::vector<std::string> expected;
    test::ListingOrder(tree.Path(), expected);
    std::vector<std::string> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    if (sorted == expected) GTEST_SKIP() << "this file system lists names sorted";

    Result list = RunCli("list -r " + test::ShellQuote(tree.Path()), scratch);
    EXPECT_EQ(Lines(list.out), expected);
    // Every ordered pair, source by source in image order.
    Result pairs = RunCli("compare -r --threshold 0 " + test::ShellQuote(tree.Path()), scratch);
    std::vector<std::string> sources;
    for (const std::string& line : Lines(pairs.out)) {
        const std::string source = line.substr(0, line.find('\t'));
        if (sources.empty() || sources.back() != source) sources.push_back(source);
    }
    EXPECT_EQ(sources, expected);
}

// Without the cache, the first files are decoded while the folder is read,
// and the pairs written while the comparison phase still runs (stdout and
// stderr apart) or after it (one pipe for both): byte for byte the pairs of
// a run with the cache, over several blocks of sources and a short last one.
TEST_F(CompareCli, PairsWrittenDuringTheRunAreThoseWrittenAfterIt) {
    test::TempDir many;
    // Greys, many alike, and fifty patterns, each three times in shifted colours.
    for (int k = 0; k < 150; ++k)
        test::WriteGreyJpeg(many.File("g" + std::to_string(k) + ".jpg"), 8 + k % 5, 8, static_cast<std::uint8_t>(20 + k * 37 % 200));
    for (int k = 0; k < 150; ++k) {
        const int family = k % 50, shift = k / 50 * 3;
        test::WriteJpeg(many.File("p" + std::to_string(k) + ".jpg"), 24 + family % 5, 20, [=](int x, int y) {
            const int v = ((x * (family % 7 + 1)) ^ (y * (family / 7 + 1))) & 63;
            return test::Rgb{std::uint8_t(40 + v + shift), std::uint8_t(90 + (v >> 1) + family), std::uint8_t(160 - v + shift)};
        }, 90);
    }
    for (const char* options : {"", "--format json -j 2", "-0 -t 90", "--verify -t 0"}) {
        SCOPED_TRACE(options);
        const std::string command = std::string(TESSARA_CLI) + " compare -q " + options + " " + many.Path();
        Result cached = RunCli(command, scratch);
        Result apart = RunCli(command + " --no-cache", scratch), together = RunCli(command + " --no-cache 2>&1", scratch);
        ASSERT_EQ(cached.code, 0) << cached.err;
        ASSERT_EQ(apart.code, 0) << apart.err;
        ASSERT_EQ(together.code, 0) << together.out;
        EXPECT_GT(cached.out.size(), 20000u);
        EXPECT_TRUE(apart.out == cached.out);
        EXPECT_TRUE(together.out == cached.out);
    }
}

// However often and by whatever path a file is reached, it is one image and
// never its own duplicate.
TEST_F(CompareCli, AFileReachedTwiceIsOneImage) {
    const std::string once = Rates("compare --threshold 0 " + images.Path());
    // The link lies in scratch and not in images, so the folder's contents stay the same as for
    // the first run.
    ASSERT_EQ(::symlink(images.Path().c_str(), scratch.File("again").c_str()), 0);
    for (const std::string& folders :
         {images.Path() + " " + images.Path(), images.Path() + " " + images.Path() + "/",
          scratch.File("again") + " " + images.Path()}) {
        std::string out = Rates("compare --threshold 0 " + folders);
        // rfind from position 0 is a test for a prefix. Rates strips just the images folder, so
        // names listed under the link still carry its path and are cut here before comparing.
        if (folders.rfind(scratch.Path(), 0) == 0)  // listed under the link's path
            for (std::size_t p; (p = out.find(scratch.File("again/"))) != std::string::npos;)
                out.erase(p, scratch.File("again/").size());
        EXPECT_EQ(out, once) << folders;
    }
    // compare . $PWD
    Result here = RunCli("cd " + images.Path() + " && " + TESSARA_CLI + " compare --threshold 0 . " + images.Path(),
                         scratch);
    EXPECT_EQ(Lines(here.out).size(), 6u) << here.out;
    // "." comes first on the command line, so files are listed relative to it and the absolute
    // path must not appear.
    EXPECT_EQ(here.out.find(images.Path()), std::string::npos) << "listed under the first path met: " << here.out;
    ASSERT_EQ(::link(images.File("a.jpg").c_str(), images.File("hard.jpg").c_str()), 0);
    // The relative target is resolved from the link's own folder, so soft.jpg leads to b.jpg in
    // images.
    ASSERT_EQ(::symlink("b.jpg", images.File("soft.jpg").c_str()), 0);
    const std::string linked = Rates("compare --threshold 0 " + images.Path());
    // Five names now lead to the three decodable images, so there are still 3 * 2 = 6 pairs.
    EXPECT_EQ(std::count(linked.begin(), linked.end(), ';'), 6) << linked;
    // Here a.jpg is given by name before and after its folder, and must still be reported once.
    // The undecodable d.jpg gets a line as well.
    Result exif = RunCli("exif " + images.File("a.jpg") + " " + images.Path() + " " + images.File("a.jpg"), scratch);
    EXPECT_EQ(Lines(exif.out).size(), 4u) << exif.out << "a (or its hard link), b (or its link), c and d";
}

TEST_F(CompareCli, WhatTheWalkPassesOverGoesToStderr) {
    // A pipe with a picture's extension, so its name alone would not exclude it. Opening it to
    // read would block with no writer at the other end.
    ASSERT_EQ(::mkfifo(images.File("pipe.jpg").c_str(), 0644), 0);
    Result verbose = RunCli("compare --verbose " + images.Path(), scratch);
    EXPECT_EQ(verbose.code, 0);
    EXPECT_NE(verbose.err.find("skipped (not a regular file): " + images.File("pipe.jpg")), std::string::npos)
        << verbose.err;

    // A folder the user may not read: named under --verbose, counted otherwise.
    std::filesystem::create_directories(images.File("closed"));
    ::chmod(images.Path().c_str(), 0755);
    ::chmod(scratch.Path().c_str(), 0777);
    ::chmod(images.File("closed").c_str(), 0);
    // Root can read a folder whatever its mode, so as root the command runs under an unprivileged
    // id instead. The modes above let that id enter images and write its cache in scratch.
    const std::string asUser = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    for (const char* command : {"compare -r ", "exif -r "}) {
        Result quiet = RunCli(asUser + TESSARA_CLI + " " + command + images.Path(), scratch);
        EXPECT_EQ(quiet.code, 0) << command << quiet.err;
        // An unreadable folder is reported but does not fail the run; the exit code stays 0.
        EXPECT_NE(quiet.err.find("1 folder could not be read"), std::string::npos) << command << quiet.err;
        Result named = RunCli(asUser + TESSARA_CLI + " " + command + "--verbose " + images.Path(), scratch);
        // The newline closes the match, so the reported path must end exactly at the folder's
        // name.
        EXPECT_NE(named.err.find("skipped (unreadable folder): " + images.File("closed") + "\n"), std::string::npos)
            << command << named.err;
    }
    ::chmod(images.File("closed").c_str(), 0755);
}

TEST_F(CompareCli, ExitCodes) {
    struct Case {
        std::string args;
        int code;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"--help", 0, ""},
        {"--version", 0, ""},
        {"", 2, ""},
        {"compare", 2, "at least one FOLDER"},
        {"compare --threshold 101 .", 2, "0..100"},
        {"compare --threshold x .", 2, "0..100"},
        {"compare --threshold -1 .", 2, "0..100, not '-1'"},
        {"compare --threshold +50 .", 2, "0..100, not '+50'"},
        {"compare --jobs -1 .", 2, "--jobs needs a whole number, not '-1'"},
        {"compare --jobs 2x .", 2, "--jobs needs a whole number, not '2x'"},
        {"compare --jobs 99999999999 .", 2, "--jobs needs a whole number, not '99999999999'"},
        {"sign --start -1 --out " + scratch.File("table") + " .", 2, "--start needs a whole number, not '-1'"},
        {"compare --filter foo .", 2, "unknown filter"},
        {"compare --bogus .", 2, "unknown option"},
        {"compare --cache-dir", 2, "needs a value"},
        {"compare " + images.File("missing"), 1, "no such folder"},
        {"similar " + images.File("a.jpg"), 2, "REFERENCE"},
        {"similar " + images.File("missing.jpg") + " " + images.Path(), 1, "cannot read reference"},
        {"frobnicate", 2, "unknown command"},
    };
    for (const Case& c : cases) {
        Result r = RunCli(c.args, scratch);
        EXPECT_EQ(r.code, c.code) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
    }
}

// The signature cache, on by default: every state of its file gives the same
// output as a run without it, and a damaged file is reported once and rebuilt.
class CachedCli : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_CACHE_HOME", scratch.File("xdg").c_str(), 1);
        // The widths run from 40 to 63, so no two of the 24 pictures have the same size.
        for (int k = 0; k < 24; ++k) {
            const std::string path = images.File("p" + std::to_string(k) + ".jpg");
            // Pairs of near tints, so that some pairs reach the threshold.
            test::WriteJpeg(path, 40 + k, 30, [k](int x, int y) {
                // k / 2 is shared by two neighbours: 6 and 7 start red at 27 and 28, while 8
                // starts at 36. Blue falls by 9 with each picture, from 250 to 43.
                return test::Rgb{static_cast<std::uint8_t>(x * 3 + (k / 2) * 9 + k % 2), static_cast<std::uint8_t>(y * 5),
                                 static_cast<std::uint8_t>(250 - k * 9)};
            });
            const timespec old[2] = {{1600000000, 0}, {1600000000, 0}};
            ::utimensat(AT_FDCWD, path.c_str(), old, 0);
        }
    }
    std::string Cache() const { return scratch.File("xdg") + "/tessara"; }
    // Just builds the path; the file exists once a run with the cache has written it, so tests
    // that damage it need such a run first.
    std::string Db() const { return Cache() + "/signatures.db"; }
    // compare with XDG_CACHE_HOME in the scratch folder.
    Result Compare(const std::string& options) {
        // Threshold 0 prints every ordered pair, 24 * 23 = 552 lines, so a wrong rate from the
        // cache shows up in the output.
        return RunCli("compare --threshold 0 " + options + " " + images.Path(), scratch);
    }
    test::TempDir images, scratch;
};

TEST_F(CachedCli, SameOutputWithAnyCacheFile) {
    struct stat st {};
    const std::vector<std::pair<std::string, std::function<void()>>> states = {
        {"fresh", [] {}},
        {"warm", [] {}},
        {"truncated", [&] { ASSERT_EQ(::truncate(Db().c_str(), 5000), 0); }},
        {"random bytes", [&] {
             std::vector<std::uint8_t> noise(40000);
             for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(i * 7919 >> 3);
             test::WriteFile(Db(), noise);
         }},
        {"a stored result's bytes changed", [&] {
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(Db().c_str(), &db), SQLITE_OK);
             EXPECT_EQ(sqlite3_exec(db, "UPDATE result SET data = x'01' || data", nullptr,
                                    nullptr, nullptr),
                       SQLITE_OK);
             EXPECT_EQ(sqlite3_changes(db), 1);
             sqlite3_close(db);
         }},
        {"warm again", [] {}},
    };
    // All pairs (every signature read), and the few at 10 % (the stored result alone).
    for (const std::string threshold : {"0", "10"}) {
        const Result plain = Compare("--no-cache --threshold " + threshold);
        ASSERT_EQ(plain.code, 0) << plain.err;
        ASSERT_NE(plain.out, "");
        EXPECT_NE(::stat(scratch.File("xdg").c_str(), &st), 0) << "--no-cache wrote a cache";
        for (const auto& [name, damage] : states) {
            damage();
            const Result r = Compare("--threshold " + threshold);
            EXPECT_EQ(r.code, 0) << name;
            EXPECT_EQ(r.out, plain.out) << name << ", threshold " << threshold;
            const bool damaged = name == "truncated" || name == "random bytes" || name == "a stored result's bytes changed";
            const std::string warning = "tessara-cli: warning: the signature cache was damaged and has been rebuilt: " + Db() + "\n";
            EXPECT_EQ(r.err, damaged ? warning : "") << name;
        }
        std::filesystem::remove_all(scratch.File("xdg"));
    }
    const Result plain = Compare("--no-cache");
    // --cache-dir puts it elsewhere; similar reads it too.
    const Result other = Compare("--cache-dir " + scratch.File("other"));
    EXPECT_EQ(other.out, plain.out);
    EXPECT_EQ(::stat((scratch.File("other") + "/signatures.db").c_str(), &st), 0);
    const std::string similar = "similar " + images.File("p3.jpg") + " " + images.Path();
    EXPECT_EQ(RunCli(similar, scratch).out, RunCli(similar + " --no-cache", scratch).out);
}

// A stored result stands for a run only while the files and options are those
// it was made with.
TEST_F(CachedCli, ChangedFileOrOptionIsComparedAgain) {
    const Result before = Compare("--threshold 10");
    ASSERT_EQ(Compare("--threshold 10").out, before.out);
    // A copy of p1 in place of p0, under p0's old time stamp.
    test::WriteFile(images.File("p0.jpg"), test::ReadFile(images.File("p1.jpg")));
    const timespec old[2] = {{1600000000, 0}, {1600000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, images.File("p0.jpg").c_str(), old, 0), 0);
    const Result changed = Compare("--threshold 10");
    EXPECT_NE(changed.out, before.out);
    EXPECT_EQ(changed.out, Compare("--no-cache --threshold 10").out);
    for (const std::string options : {"--threshold 15", "--threshold 10 --shape", "--threshold 10 --verify"}) {
        EXPECT_EQ(Compare(options).out, Compare("--no-cache " + options).out) << options;
        EXPECT_EQ(Compare(options).out, Compare("--no-cache " + options).out) << options << ", warm";
    }
}

// Two runs at once, on a new cache, on the filled one and on a damaged one:
// both right, at most one warning each, and the file sound after.
TEST_F(CachedCli, TwoRunsAtOnce) {
    const Result plain = Compare("--no-cache");
    const std::string cmd = std::string(TESSARA_CLI) + " compare --threshold 0 --jobs 2 " + images.Path();
    // Round 0 starts without a cache, round 1 finds it filled, round 2 finds it overwritten, and
    // round 3 checks that the rebuilt file works quietly.
    for (int round = 0; round < 4; ++round) {
        if (round == 2) test::WriteFile(Db(), std::vector<std::uint8_t>(30000, 0x5a));
        std::FILE* pipes[2];
        // Both processes are started before either is read, so that they overlap. popen passes on
        // standard output alone, hence a separate error file for each.
        for (int i = 0; i < 2; ++i)
            pipes[i] = ::popen((cmd + " 2>" + scratch.File("err" + std::to_string(i))).c_str(), "r");
        for (int i = 0; i < 2; ++i) {
            std::string out;
            char buf[4096];
            for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipes[i])) > 0;) out.append(buf, n);
            // pclose waits for the process to end, so its error file is complete when it is read
            // below.
            EXPECT_EQ(::pclose(pipes[i]), 0);
            EXPECT_EQ(out, plain.out) << "round " << round;
            const auto err = test::ReadFile(scratch.File("err" + std::to_string(i)));
            const std::string text(err.begin(), err.end());
            // Either run may find the damage, or come after the other has rebuilt the file, so
            // none or one line is right for each.
            if (round == 2)
                EXPECT_LE(std::count(text.begin(), text.end(), '\n'), 1) << text;
            else
                EXPECT_EQ(text, "") << "round " << round;
        }
    }
    sqlite3* db = nullptr;
    // Opened read-only, so the check can neither create a missing database nor change the one the
    // runs left.
    ASSERT_EQ(sqlite3_open_v2(Db().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::string answers;
    // Runs both statements in one call, with the callback invoked once per row. It captures
    // nothing, as it must convert to a C function pointer, so the text to extend comes in through
    // the void pointer.
    sqlite3_exec(
        db, "PRAGMA integrity_check; SELECT count(*) FROM entry;",
        [](void* out, int, char** values, char**) {
            *static_cast<std::string*>(out) += std::string(values[0] ? values[0] : "") + ";";
            // Any other value would make SQLite stop before the remaining rows.
            return 0;
        },
        &answers, nullptr);
    sqlite3_close(db);
    // The file is intact and has 24 entries, one per picture, so the two runs left no duplicates.
    EXPECT_EQ(answers, "ok;24;");
}

// A picture and its upside-down copy have the same colour statistics (rate
// 10000 both ways) but not the same layout; a brighter copy is the same picture.
TEST_F(CompareCli, VerifyKeepsOnlyTheSamePicture) {
    // A folder of its own keeps the fixture's grey pictures out. Rates does not strip its path, so
    // the checks below look for full paths.
    test::TempDir pictures;
    auto picture = [](bool flip, double gain) {
        // Captures by value, because this inner function outlives the call whose parameters it
        // uses.
        return [=](int x, int yy) {
            // Row 0 reads row 119 and the reverse, so flipping keeps the same set of pixels; this
            // holds for a height of exactly 120.
            const int y = flip ? 119 - yy : yy;
            // A gradient down the picture, a checkerboard of 10-pixel squares and a fine texture
            // of 0 to 16. The gradient makes top and bottom differ, so a flip changes the layout.
            const int v = y * 2 + ((x / 10 + y / 10) % 2) * 30 + (x * x + y) % 17;
            // Clamped before the cast, since v can reach 284 and would wrap. With base 20, v 100
            // and gain 1.1 the level is 132.
            auto level = [&](int base) { return static_cast<std::uint8_t>(std::min(255.0, (base + v) * gain)); };
            return test::Rgb{level(20), level(40), level(0)};
        };
    };
    test::WriteJpeg(pictures.File("a.jpg"), 160, 120, picture(false, 1.0));
    test::WriteJpeg(pictures.File("b.jpg"), 160, 120, picture(true, 1.0));
    // Half the size as well as brighter: it takes every second pixel, the last being (158, 118),
    // so the match must hold across scale too.
    test::WriteJpeg(pictures.File("c.jpg"), 80, 60, [&](int x, int y) { return picture(false, 1.1)(x * 2, y * 2); });
    // Ends at the tab before the rate, so a check doesn't depend on the rate's value.
    auto pair = [&](const char* a, const char* b) { return pictures.File(a) + "\t" + pictures.File(b) + "\t"; };
    const std::string plain = Rates("compare " + pictures.Path());
    EXPECT_NE(plain.find(pair("a.jpg", "b.jpg")), std::string::npos) << plain;
    // By colour statistics alone the brighter copy is missed while the flipped one is reported,
    // the reverse of what --verify must give.
    EXPECT_EQ(plain.find("c.jpg"), std::string::npos) << plain;
    // The brighter copy is below the threshold by its rate, and listed with that rate.
    const std::string verified = Rates("compare --verify " + pictures.Path());
    // b.jpg must be gone from both columns, as source and as match.
    EXPECT_EQ(verified.find("b.jpg"), std::string::npos) << verified;
    EXPECT_NE(verified.find(pair("a.jpg", "c.jpg")), std::string::npos) << verified;
    EXPECT_NE(verified.find(pair("c.jpg", "a.jpg")), std::string::npos) << verified;
    // similar otherwise lists every candidate, even at rate 0, so b.jpg can be absent here just
    // because of --verify.
    EXPECT_EQ(Rates("similar --verify " + pictures.File("a.jpg") + " " + pictures.Path()).find("b.jpg"), std::string::npos);
}

}  // namespace
}  // namespace tessara
