// SPDX-License-Identifier: MIT
// list, sign, pairs and merge: a comparison cut into blocks gives compare's
// output; results that are missing, doubled, damaged or of other options are
// refused. The Dask driver over a local cluster of two workers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/ShellRun.h"
#include "tests/engine/TestImages.h"

namespace tessara {
namespace {

using Result = test::ShellResult;

// The command is a whole shell line, since callers here redirect standard input with "<". The
// result carries the exit code and both output streams.
Result Shell(const std::string& command, const test::TempDir& scratch) { return test::RunShell(command, scratch); }

std::string Cli() { return TESSARA_CLI; }

// Families of look-alike gradients (so that there are pairs at every
// threshold), a copy, a damaged file, names that need escaping, a subfolder, and a
// hard link that must stay one image.
void WritePictures(const test::TempDir& dir, int families) {
    // Must come first: every fourth picture, the hard link and the copy are written into this
    // folder.
    std::filesystem::create_directories(dir.File("sub"));
    for (int f = 0; f < families; ++f)
        for (int v = 0; v < 4; ++v) {
            // Family 0, v 3 becomes "sub/f0_3.jpg"; family 2, v 1 gets a tab and a newline in its
            // name. That name needs at least three families, and the copy below at least two.
            const std::string name = (v == 3 ? "sub/" : "") + std::string("f") + std::to_string(f) + "_" +
                                     std::to_string(v) + (f == 2 && v == 1 ? "\ttab\nline" : "") + ".jpg";
            test::WriteJpeg(dir.File(name), 24 + v % 2, 16, [&](int x, int y) {
                const int shade = (x * 7 + y * 3) % 40 + v;
                // shade is at most 39 + 3 = 42, so with eight families red peaks at 30 + 175 + 42
                // = 247. A ninth could reach 272 and wrap in the cast; blue wraps on purpose
                // through the modulo.
                return test::Rgb{static_cast<std::uint8_t>(30 + 25 * f + shade),
                                 static_cast<std::uint8_t>(200 - 15 * f + shade / 2),
                                 static_cast<std::uint8_t>((60 * f + shade) % 256)};
            });
        }
    test::WriteFile(dir.File("broken.jpg"), {0xFF, 0xD8, 0xFF});
    std::filesystem::create_hard_link(dir.File("f0_0.jpg"), dir.File("sub/again.jpg"));
    // With the copy and the broken file, a call leaves families * 4 + 2 distinct files; the hard
    // link adds a name but no file.
    std::filesystem::copy_file(dir.File("f1_0.jpg"), dir.File("sub/copy.jpg"));  // another image, rate 10000
}

class BlockCli : public ::testing::Test {
protected:
    void SetUp() override {
        // The runs' signature cache stays out of the user's cache folder.
        ::setenv("XDG_CACHE_HOME", scratch.File("xdg").c_str(), 1);
        WritePictures(images, 5);
    }

    // Signs the listed files in blocks of `block` and compares every ordered
    // pair of blocks; returns the partial results' names, blocks in reverse order.
    std::vector<std::string> Partials(const std::string& signOptions, const std::string& pairsOptions, int block) {
        // NUL-terminated output is needed here because one picture has a newline in its name,
        // which would split it in two in a line-based list.
        Result list = Shell(Cli() + " list -0 -r " + images.Path(), scratch);
        EXPECT_EQ(list.code, 0) << list.err;
        std::vector<std::string> files;
        // Each name ends with a NUL, so the search stops after the last one, and text without a
        // terminator would be dropped.
        for (std::size_t s = 0, e; (e = list.out.find('\0', s)) != std::string::npos; s = e + 1)
            files.push_back(list.out.substr(s, e - s));
        // 20 family pictures, the broken file and the copy make 22. The broken file counts, as
        // listing does not depend on decoding.
        EXPECT_EQ(files.size(), 5u * 4 + 2) << "each file once, the hard link not again";
        std::vector<std::string> tables;
        // With 22 files and blocks of 6 the starts are 0, 6, 12 and 18, and the last block holds
        // four files.
        for (std::size_t start = 0; start < files.size(); start += static_cast<std::size_t>(block)) {
            std::string names;
            for (std::size_t k = start; k < std::min(files.size(), start + static_cast<std::size_t>(block)); ++k)
                names += files[k] + '\0';
            const std::string list = scratch.File("names" + std::to_string(start));
            test::WriteFile(list, std::vector<std::uint8_t>(names.begin(), names.end()));
            // Tables are named by their start, so blocks of 8 leave t0, t8 and t16 in scratch,
            // where a test can use them again after this returns.
            tables.push_back(scratch.File("t" + std::to_string(start)));
            Result sign = Shell(Cli() + " sign -q -0 " + signOptions + " --start " + std::to_string(start) + " --out " +
                                    tables.back() + " - <" + list,
                                scratch);
            EXPECT_EQ(sign.code, 0) << sign.err;
        }
        std::vector<std::string> partials;
        // Testing before decrementing lets the unsigned index reach 0 and stop without wrapping.
        // Both orders of two blocks are run, and each block against itself, because a rate can
        // differ between the two directions.
        for (std::size_t a = tables.size(); a-- > 0;)
            for (std::size_t b = tables.size(); b-- > 0;) {
                partials.push_back(scratch.File("p" + std::to_string(a) + "_" + std::to_string(b)));
                Result pairs = Shell(Cli() + " pairs " + pairsOptions + " --out " + partials.back() + " " + tables[a] +
                                         " " + tables[b],
                                     scratch);
                // EXPECT rather than ASSERT, because a fatal assertion returns without a value and
                // would not compile in a function that returns one.
                EXPECT_EQ(pairs.code, 0) << pairs.err;
            }
        return partials;
    }

    // Puts a space before each name, so the result can directly follow a command. Names are not
    // quoted and must hold nothing the shell would interpret.
    static std::string Join(const std::vector<std::string>& names) {
        std::string text;
        for (const std::string& n : names) text += " " + n;
        return text;
    }

    // Tables and results go to scratch, apart from images, so that they don't turn up in the
    // folder being compared.
    test::TempDir images, scratch;
};

TEST_F(BlockCli, MergedBlocksPrintWhatCompareDoes) {
    // Splits compare's options over the three steps: the threshold goes to pairs, the output
    // format to merge, and --shape to both sign and pairs, which must agree on it.
    struct Case {
        std::string compare;  // options of compare
        std::string sign, pairs, merge;
        int block;
    };
    // The 22 files make 4, 5, 6 and 1 blocks, hence 16, 25, 36 and 1 partial results.
    const std::vector<Case> cases = {
        {"", "", "", "", 6},
        {"--threshold 0 --format json", "", "--threshold 0", "--format json", 5},
        {"--threshold 95 -0 --shape", "--shape", "--threshold 95 --shape", "-0", 4},
        {"--threshold 100", "", "--threshold 100", "", 30},  // one block
    };
    for (const Case& c : cases) {
        Result expected = Shell(Cli() + " compare -q -r " + c.compare + " " + images.Path(), scratch);
        ASSERT_EQ(expected.code, 0) << expected.err;
        // Without this, two empty outputs would count as a match.
        EXPECT_FALSE(expected.out.empty()) << c.compare;
        Result merged = Shell(Cli() + " merge -q " + c.merge + Join(Partials(c.sign, c.pairs, c.block)), scratch);
        EXPECT_EQ(merged.code, 0) << merged.err;
        // The texts must be equal byte for byte, so merge has to restore compare's order although
        // the results arrive in reverse.
        EXPECT_EQ(merged.out, expected.out) << c.compare;
    }
    // Nothing to compare: one empty block.
    Result empty = Shell(Cli() + " sign --out " + scratch.File("empty") + " - </dev/null", scratch);
    ASSERT_EQ(empty.code, 0) << empty.err;
    // The empty table is paired with itself, which gives merge the one result it needs.
    ASSERT_EQ(Shell(Cli() + " pairs --out " + scratch.File("e") + " " + scratch.File("empty") + " " + scratch.File("empty"), scratch).code, 0);
    EXPECT_EQ(Shell(Cli() + " merge --format json " + scratch.File("e"), scratch).out, "[]\n");
}

TEST_F(BlockCli, IncompleteOrForeignResultsAreRefused) {
    // The starts are 0, 8 and 16. In reverse order the results run p2_2, p2_1, p2_0, p1_2, p1_1
    // and so on to p0_0; the indexes below rely on this.
    const std::vector<std::string> partials = Partials("", "", 8);  // three blocks, nine results
    ASSERT_EQ(partials.size(), 9u);
    const std::string all = Join(partials);
    const std::string damaged = scratch.File("damaged");
    // Damages a copy of p1_1, so the other cases still have the intact result.
    std::filesystem::copy_file(partials[4], damaged);
    {
        // Mode r+b overwrites a byte in place, where w would empty the file.
        std::FILE* f = std::fopen(damaged.c_str(), "r+b");
        std::fseek(f, 80, SEEK_SET);
        std::fputc(0x55, f);
        std::fclose(f);
    }
    const std::string other = scratch.File("other");
    // The same block pair as p0_1 but at another threshold. Merge is expected to complain about
    // the options, not about a pair given twice.
    ASSERT_EQ(Shell(Cli() + " pairs --threshold 50 --out " + other + " " + scratch.File("t0") + " " + scratch.File("t8"), scratch).code, 0);
    struct Case {
        std::string args;
        std::string message;
    };
    // Dropping the first result loses p2_2 while block 2 still has others; dropping three loses
    // every result with block 2 as source. The damaged copy takes the place of p1_1, so that set
    // is otherwise complete.
    const std::vector<Case> cases = {
        {Join({partials.begin() + 1, partials.end()}), "no result of"},        // one block pair missing
        {Join({partials.begin() + 3, partials.end()}), "no result for the sources"},  // a whole row missing
        {all + " " + partials[0], "twice"},
        {Join({partials.begin(), partials.begin() + 4}) + " " + damaged + Join({partials.begin() + 5, partials.end()}),
         "checksum"},
        {all + " " + other, "other options"},
        {all + " " + scratch.File("t0"), "not a partial result"},
    };
    for (const Case& c : cases) {
        // No space after merge: each args string begins with the one from Join.
        Result r = Shell(Cli() + " merge" + c.args, scratch);
        EXPECT_EQ(r.code, 1) << c.message;
        // A refused merge must leave standard output empty, so that no incomplete list can pass
        // for a result.
        EXPECT_TRUE(r.out.empty()) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // pairs: tables signed with other options, or that share files.
    EXPECT_NE(Shell(Cli() + " pairs --shape --out x " + scratch.File("t0") + " " + scratch.File("t8"), scratch).err.find("shape"),
              std::string::npos);
    // Signs the whole folder as if it began at position 4. Table t0 covers positions 0 to 7, so
    // the two collide from 4 to 7.
    ASSERT_EQ(Shell(Cli() + " sign -q -r --start 4 --out " + scratch.File("shifted") + " " + images.Path(), scratch).code, 0);
    Result overlap = Shell(Cli() + " pairs --out x " + scratch.File("t0") + " " + scratch.File("shifted"), scratch);
    EXPECT_EQ(overlap.code, 1);
    EXPECT_NE(overlap.err.find("overlap"), std::string::npos) << overlap.err;
}

// A table or result written to something other than a regular file (a pipe,
// a device) goes into it as it is: never a file renamed over it.
TEST_F(BlockCli, OutputIntoAPipeStaysThePipe) {
    const std::string table = scratch.File("table");
    ASSERT_EQ(Shell(Cli() + " sign -q -r --out " + table + " " + images.Path(), scratch).code, 0);
    const std::string partial = scratch.File("partial");
    ASSERT_EQ(Shell(Cli() + " pairs --out " + partial + " " + table + " " + table, scratch).code, 0);
    struct Case {
        std::string args, same;  // the command writing to the pipe, and the file it must equal
    };
    for (const Case& c : std::vector<Case>{{"sign -q -r --out PIPE " + images.Path(), table},
                                           {"pairs --out PIPE " + table + " " + table, partial}}) {
        const std::string pipe = scratch.File("pipe"), got = scratch.File("got");
        std::filesystem::remove(pipe);
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        std::string args = c.args;
        args.replace(args.find("PIPE"), 4, pipe);
        // The reader gives up in time should the writer never open the pipe.
        Result r = Shell("timeout 10 cat " + pipe + " >" + got + " & " + Cli() + " " + args + "; s=$?; wait; exit $s",
                         scratch);
        EXPECT_EQ(r.code, 0) << args << ": " << r.err;
        struct stat st {};
        ASSERT_EQ(::lstat(pipe.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << args;
        EXPECT_EQ(test::ReadFile(got), test::ReadFile(c.same)) << args;
    }
}

// The driver on a local cluster of two workers, blocks of seven files.
TEST(DaskDriver, PrintsWhatCompareDoes) {
    // A failing import gives a nonzero status, and GTEST_SKIP then leaves the test before any
    // picture is written.
    if (std::system("/usr/bin/python3 -c 'import distributed' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-distributed is not installed (scripts/setup.sh installs it)";
    test::TempDir images, scratch;
    ::setenv("XDG_CACHE_HOME", scratch.File("xdg").c_str(), 1);
    // Eight families give 32 + 2 = 34 files, which blocks of seven cut into five, the last with
    // six files.
    WritePictures(images, 8);
    const std::string driver = TESSARA_DASK " compare --local 2 --block 7 ";
    // The same text goes to compare and to the driver, so both must accept either spelling of
    // --exclude. The quotes keep the shell from expanding the pattern.
    for (const std::string& options : {std::string("-r"), std::string("-r --threshold 0 --format json --no-cache"),
                                       std::string("-r -0 --threshold 90 --shape"), std::string("--filter ext:none --format json"),
                                       std::string("-r --exclude '*_1.jpg' --exclude=sub")}) {
        Result expected = Shell(Cli() + " compare " + options + " " + images.Path(), scratch);
        ASSERT_EQ(expected.code, 0) << expected.err;
        Result got = Shell(driver + options + " " + images.Path(), scratch);
        EXPECT_EQ(got.code, 0) << got.err;
        EXPECT_EQ(got.out, expected.out) << options;
        // These numbers belong to the full set: five blocks make 5 * 5 = 25 ordered pairs, and the
        // undecodable file is broken.jpg. Filters and excludes would change them.
        if (options == "-r") {
            EXPECT_NE(got.err.find("compared 25/25 blocks"), std::string::npos) << got.err;
            EXPECT_NE(got.err.find("1 of 34 files could not be decoded"), std::string::npos) << got.err;
        }
    }
    Result missing = Shell(driver + images.File("missing"), scratch);
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("no such folder"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace tessara
