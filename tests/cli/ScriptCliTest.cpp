// SPDX-License-Identifier: MIT
// tessara-cli as scripts use it: option forms, path lists, names that are
// not plain, write errors and signals.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/ShellRun.h"
#include "tests/engine/TestImages.h"

namespace tessara {
namespace {

using Result = test::ShellResult;
// Runs tessara-cli the way a script would, in pipes and with redirections, and checks the exact
// bytes on stdout and stderr along with the exit code. Input pictures go into one temporary folder
// while the cache and the reference picture go into another, so that a scan meets only what the
// test put there. Split and Unescape turn output back into file names for comparison with the
// originals. PluginCli adds a data folder, handed to the program through XDG_DATA_HOME. The signal
// test forks the program itself, since it needs the process id.
std::string Quote(const std::string& text) { return test::ShellQuote(text); }

// Quoted so that a build path with blanks stays one word; callers put it unchanged into larger
// shell lines.
std::string Cli() { return Quote(TESSARA_CLI); }

// Unlike a run with its own HOME, this one takes the environment of the test process, where SetUp
// has placed XDG_CACHE_HOME.
Result Shell(const std::string& line, const test::TempDir& scratch) { return test::RunShell(line, scratch); }

// Treats end as a terminator and not as a separator: "a\nb\n" gives two records and no empty third
// one. Empty text gives none.
std::vector<std::string> Split(const std::string& text, char end) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(end, start)) != std::string::npos; start = at + 1)
        out.push_back(text.substr(start, at - start));
    // start stands just behind the last terminator, so it equals the size only when no unfinished
    // record follows.
    EXPECT_EQ(start, text.size()) << "the last record is terminated";
    return out;
}

// Undoes the TSV escapes of a field; false on an escape the writer never makes.
bool Unescape(const std::string& field, std::string& out) {
    // After a false return, out holds the part that was decoded up to the bad escape.
    out.clear();
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            out += field[i];
            continue;
        }
        // Steps on to the character behind the backslash; a backslash at the very end has none and
        // is refused.
        if (++i == field.size()) return false;
        switch (field[i]) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        default: return false;
        }
    }
    return true;
}

// Base of the tests here. SetUp changes the environment of the test process itself, which the
// shells and the forked child then inherit.
class ScriptCli : public ::testing::Test {
protected:
    // The runs' signature cache stays out of the user's cache folder.
    void SetUp() override { ::setenv("XDG_CACHE_HOME", scratch.File("xdg").c_str(), 1); }
    // Names a script must get back exactly; all the images line up (10000).
    void MakeAwkwardNames() {
        // Tab, newline, carriage return and backslash would break a TSV line if written as they
        // are. One name is valid UTF-8 outside ASCII, and two hold bytes that are not UTF-8 at
        // all. The dot after the last byte also ends the C++ hex escape, which would otherwise
        // take in any hex digits that follow.
        names = {images.File("tab\there.jpg"), images.File("new\nline.jpg"), images.File("back\\slash\r.jpg"),
                 images.File("latin\xE9\xFF.jpg"), images.File("\xE6\x97\xA5\xE6\x9C\xAC.jpg"),
                 // Overlong, surrogate and cut-off sequences: each byte invalid.
                 images.File("bad\xC0\xAF\xED\xA0\x80\xE2\x82.jpg")};
        // Same size and same grey everywhere, so no name is missing from the output because its
        // picture did not match.
        for (const std::string& name : names) test::WriteGreyJpeg(name, 12, 9, 100);
        test::WriteGreyJpeg(reference, 12, 9, 100);
    }
    // reference is initialised from scratch, and members are built in the order they are declared,
    // so scratch has to stay above it.
    test::TempDir images, scratch;
    std::vector<std::string> names;
    const std::string reference = scratch.File("reference.jpg");  // for similar, outside the folder
};

TEST_F(ScriptCli, TsvAndNulOutputSplitBackToTheExactNames) {
    MakeAwkwardNames();
    const std::set<std::string> expected(names.begin(), names.end());
    struct Case {
        std::string args;
        int fields;  // per record
    };
    // With a threshold of 0 compare lists every ordered pair, so each of the six names appears as
    // the first field: 6 x 5 = 30 lines.
    for (const Case& c : std::vector<Case>{{"compare -t0 ", 3}, {"similar " + Quote(reference) + " ", 2},
                                           {"exif ", 10}}) {
        const std::string command = Cli() + " " + c.args + Quote(images.Path());
        Result tsv = Shell(command, scratch);
        ASSERT_EQ(tsv.code, 0) << c.args << tsv.err;
        std::set<std::string> seen;
        const std::vector<std::string> lines = Split(tsv.out, '\n');
        for (const std::string& line : lines) {
            // A line of three fields has only two tabs. The added one ends the last field, as
            // Split demands.
            const std::vector<std::string> fields = Split(line + '\t', '\t');
            ASSERT_EQ(static_cast<int>(fields.size()), c.fields) << c.args << ": " << line;
            std::string name;
            // Only the first field is decoded, since in all three commands it holds the name of a
            // scanned picture.
            ASSERT_TRUE(Unescape(fields[0], name)) << fields[0];
            seen.insert(name);
        }
        EXPECT_EQ(seen, expected) << c.args;

        Result nul = Shell(command + " --null", scratch);
        ASSERT_EQ(nul.code, 0) << c.args << nul.err;
        // Each field ends in a NUL and nothing marks the end of a record. For compare, 30 lines of
        // 3 fields must give 90 pieces.
        const std::vector<std::string> fields = Split(nul.out, '\0');
        ASSERT_EQ(fields.size(), lines.size() * static_cast<std::size_t>(c.fields)) << c.args;
        seen.clear();
        // Takes the first field of each record and compares it without Unescape, because a NUL
        // cannot occur in a path and so nothing needs escaping.
        for (std::size_t k = 0; k < fields.size(); k += static_cast<std::size_t>(c.fields)) seen.insert(fields[k]);
        EXPECT_EQ(seen, expected) << c.args;
    }
}

TEST_F(ScriptCli, JsonIsStrictUtf8AndKeepsTheBytesInBase64) {
    // The check script needs python3; without it the test is skipped and does not fail.
    if (std::system("python3 -c pass >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    MakeAwkwardNames();
    // Prints each name as hex, from path_base64 when there is one; fails on
    // anything but strict UTF-8 JSON, or a base64 member beside valid text.
    const std::string check = Quote(
        "import base64, json, sys\n"
        "key = sys.argv[1]\n"
        "for r in json.loads(sys.stdin.buffer.read().decode('utf-8')):\n"
        "    text = r[key]\n"
        "    raw = r.get(key + '_base64')\n"
        "    if raw is None:\n"
        "        print(text.encode('utf-8').hex())\n"
        "    else:\n"
        "        assert '\\ufffd' in text\n"
        "        print(base64.b64decode(raw, validate=True).hex())\n");
    // Names are compared as hex, so that a newline or an invalid byte in one cannot upset the line
    // by line reading of the script's output.
    std::set<std::string> expected;
    for (const std::string& name : names) {
        std::string hex;
        // Two hex digits and the closing NUL.
        char byte[3];
        // With a signed char, a byte such as 0xE9 would be widened to a negative int and print as
        // ffffffe9 instead of e9.
        for (unsigned char c : name) {
            std::snprintf(byte, sizeof byte, "%02x", c);
            hex += byte;
        }
        expected.insert(hex);
    }
    struct Case {
        std::string args, key;
    };
    // compare has two path members per record, so it is run twice with a different key each time.
    for (const Case& c : std::vector<Case>{{"compare -t0", "source"}, {"compare -t0", "candidate"},
                                           {"similar " + Quote(reference), "candidate"}, {"exif", "path"},
                                           {"list", "path"}}) {
        // The exit code of a pipe is that of its last command, here python3, so a code of 0 means
        // that the JSON was read and its assertions held.
        Result r = Shell(Cli() + " " + c.args + " --format json " + Quote(images.Path()) + " | python3 -c " + check +
                             " " + c.key,
                         scratch);
        ASSERT_EQ(r.code, 0) << c.args << ": " << r.err;
        const std::vector<std::string> lines = Split(r.out, '\n');
        EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), expected) << c.args << " " << c.key;
    }
}

TEST_F(ScriptCli, OptionForms) {
    test::WriteGreyJpeg(images.File("a.jpg"), 12, 9, 100);
    test::WriteGreyJpeg(images.File("b.jpg"), 12, 9, 104);
    // c.jpg can be reached only by going into subfolders, so its presence below tells whether the
    // recursive option took effect.
    std::filesystem::create_directory(images.File("sub"));
    test::WriteGreyJpeg(images.File("sub/c.jpg"), 12, 9, 100);
    const std::string dir = Quote(images.Path());
    const Result base = Shell(Cli() + " compare --threshold 70 --recursive --verbose " + dir, scratch);
    // Made after the first run. Opening a FIFO for reading waits for a writer, so the later runs
    // must pass over it and still print the same as before.
    ASSERT_EQ(::mkfifo(images.File("fifo").c_str(), 0600), 0);
    ASSERT_EQ(base.code, 0) << base.err;
    ASSERT_NE(base.out.find("c.jpg"), std::string::npos) << base.out;
    // Same run, spelled every way getopt_long allows.
    for (const std::string& args : {"--threshold=70 --recursive " + dir, "-t70 -rv " + dir, "-rt 70 " + dir,
                                    "--thr 70 --rec " + dir, dir + " -t 70 -r", "-r -t70 -- " + dir}) {
        Result r = Shell(Cli() + " compare " + args, scratch);
        EXPECT_EQ(r.code, 0) << args << ": " << r.err;
        // Some of the spellings leave out the verbose option, so equal output also shows that it
        // adds nothing to stdout.
        EXPECT_EQ(r.out, base.out) << args;
    }
    struct Case {
        std::string args;
        int code;
        std::string text;  // in stderr, or in stdout when the code is 0
    };
    // Exit code 2 stands for a wrong command line and 1 for one that is well formed but cannot be
    // carried out. So "-- -r" gives 1: after the two dashes, -r is the name of a folder. The form
    // --f could mean --filter or --format, and in -rx the r is accepted before the x is refused.
    const std::vector<Case> cases = {
        {"-V", 0, "tessara-cli "},
        {"compare --help", 0, "Usage: tessara-cli compare"},
        {"similar -h", 0, "Usage: tessara-cli similar"},
        {"exif --help", 0, "Usage: tessara-cli exif"},
        {"plugins --help", 0, "Usage: tessara-cli plugins"},
        {"compare --f all " + dir, 2, "ambiguous option '--f'"},
        {"compare --shape=yes " + dir, 2, "takes no value"},
        {"compare -rx " + dir, 2, "unknown option '-x'"},
        {"compare " + dir + " --threshold", 2, "'--threshold' needs a value"},
        {"compare -j", 2, "'-j' needs a value"},
        {"compare -- -r", 1, "no such folder: -r"},
        {"exif --search make", 2, "needs a TEXT"},
        {"exif --date 2020-01-01", 2, "needs FROM and TO"},
        {"compare /dev/null", 1, "not a folder: /dev/null"},
        {"similar " + Quote(images.File("fifo")) + " " + dir, 1, "cannot read reference image"},
        {"compare - " + dir, 2, "must be the only"},
    };
    for (const Case& c : cases) {
        Result r = Shell(Cli() + " " + c.args, scratch);
        EXPECT_EQ(r.code, c.code) << c.args << ": " << r.err;
        // Help and version text belongs on stdout, error messages on stderr.
        EXPECT_NE((c.code == 0 ? r.out : r.err).find(c.text), std::string::npos) << c.args << ": " << r.err;
    }
    // The value of --search is followed by its TEXT wherever the option stands.
    Result exif = Shell(Cli() + " exif " + dir + " --search model x -r", scratch);
    EXPECT_EQ(exif.code, 0) << exif.err;
    // One line for each of a.jpg, b.jpg and sub/c.jpg. The third shows that -r is still read as an
    // option after the TEXT.
    EXPECT_EQ(std::count(exif.out.begin(), exif.out.end(), '\n'), 3) << exif.out;
}

TEST_F(ScriptCli, PathsFromStdinAndFilesAsGiven) {
    test::WriteGreyJpeg(images.File("a.jpg"), 12, 9, 100);
    // The blank in the name shows that a list of paths is split at line ends and not at blanks.
    test::WriteGreyJpeg(images.File("b b.jpg"), 12, 9, 100);
    // Its grey of 112 must fall below the default threshold against 100, because the case that
    // scans the whole folder expects only the two pairs of a and b.
    test::WriteGreyJpeg(images.File("c.png.jpg"), 12, 9, 112);
    const std::string a = Quote(images.File("a.jpg")), b = Quote(images.File("b b.jpg"));
    // Each picture is the source once, and the sources follow the order in which the paths were
    // given, not the alphabet.
    const std::string pairs = std::string(images.File("a.jpg")) + "\t" + images.File("b b.jpg") + "\t10000\n" +
                              images.File("b b.jpg") + "\t" + images.File("a.jpg") + "\t10000\n";
    const std::string reversed = std::string(images.File("b b.jpg")) + "\t" + images.File("a.jpg") + "\t10000\n" +
                                 images.File("a.jpg") + "\t" + images.File("b b.jpg") + "\t10000\n";
    struct Case {
        std::string line, out;
    };
    // Where -0 is used, it applies to the list read from stdin as well as to the output. tr then
    // replaces each NUL by a tab or a newline, so the ends of records look just like the ends of
    // fields in the expected text.
    for (const Case& c : std::vector<Case>{
             {Cli() + " compare " + a + " " + b, pairs},
             {Cli() + " compare " + b + " " + a, reversed},
             // A file named and then met again in its folder is one image.
             {Cli() + " compare " + a + " " + a + " " + Quote(images.Path()), pairs},
             {"printf '%s\\n' " + a + " " + b + " | " + Cli() + " compare -", pairs},
             {"printf '%s\\0' " + b + " " + a + " | " + Cli() + " compare -0 - | tr '\\0' '\\t'",
              std::string(images.File("b b.jpg")) + "\t" + images.File("a.jpg") + "\t10000\t" + images.File("a.jpg") +
                  "\t" + images.File("b b.jpg") + "\t10000\t"},
             {"find " + Quote(images.Path()) + " -name '[ab]*' -print0 | sort -z | " + Cli() + " compare -0 - | tr '\\0' '\\n'",
              std::string(images.File("a.jpg")) + "\n" + images.File("b b.jpg") + "\n10000\n" + images.File("b b.jpg") +
                  "\n" + images.File("a.jpg") + "\n10000\n"},
             {"printf '%s\\n' " + b + " | " + Cli() + " similar " + a + " -", images.File("b b.jpg") + "\t10000\n"},
         }) {
        Result r = Shell(c.line, scratch);
        EXPECT_EQ(r.code, 0) << c.line << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.line;
    }
    Result exif = Shell("printf '%s\\n' " + a + " " + b + " | " + Cli() + " exif -", scratch);
    EXPECT_EQ(exif.code, 0) << exif.err;
    // Two paths were piped in, so two lines come out and c.png.jpg in the same folder is not
    // picked up.
    EXPECT_EQ(std::count(exif.out.begin(), exif.out.end(), '\n'), 2) << exif.out;
}

TEST_F(ScriptCli, SkippedFilesAreCountedOrNamedWithTheReason) {
    test::WriteGreyJpeg(images.File("good.jpg"), 12, 9, 100);
    test::WriteFile(images.File("empty.jpg"), {});
    // Only the start of a JPEG, enough to be recognised as one and then reported as damaged.
    test::WriteFile(images.File("cut.jpg"), {0xFF, 0xD8, 0xFF});
    test::WriteFile(images.File("text.jpg"), {'h', 'i'});
    // A whole picture whose frame header claims 20000 x 20000 pixels.
    test::WriteGreyJpeg(images.File("big.jpg"), 12, 9, 100);
    std::vector<std::uint8_t> big = test::ReadFile(images.File("big.jpg"));
    // FF C0 marks a baseline frame header. Two bytes of length and one of precision follow it,
    // then the height at i + 5 and the width at i + 7, both with the high byte first. The loop's
    // bound keeps i + 8 inside the data.
    for (std::size_t i = 0; i + 9 < big.size(); ++i)
        if (big[i] == 0xFF && big[i + 1] == 0xC0) {
            // 20000 is 0x4E20, so the high bytes become 0x4E and the low bytes below 0x20.
            big[i + 5] = big[i + 7] = 20000 >> 8;
            big[i + 6] = big[i + 8] = 20000 & 0xFF;
            break;
        }
    test::WriteFile(images.File("big.jpg"), big);
    const std::string dir = Quote(images.Path());
    Result quiet = Shell(Cli() + " compare " + dir, scratch);
    // Only good.jpg can be decoded; the empty, cut, text and oversized files make up the four.
    EXPECT_EQ(quiet.err, "tessara-cli: 4 of 5 files could not be decoded (--verbose names them)\n");
    // Quiet mode drops even the one summary line.
    EXPECT_EQ(Shell(Cli() + " compare -q " + dir, scratch).err, "");
    Result verbose = Shell(Cli() + " compare -v " + dir, scratch);
    for (const std::string& line : {"skipped (an empty file): " + images.File("empty.jpg") + "\n",
                                    "skipped (a damaged JPEG): " + images.File("cut.jpg") + "\n",
                                    "skipped (over the pixel limit: 20000 x 20000): " + images.File("big.jpg") + "\n",
                                    "skipped (not a picture any decoder accepts): " + images.File("text.jpg") +
                                        "\n"})
        EXPECT_NE(verbose.err.find(line), std::string::npos) << line << verbose.err;
    // A file that was decoded is not named, so the verbose list holds only what was skipped.
    EXPECT_EQ(verbose.err.find("good.jpg"), std::string::npos) << verbose.err;
}

TEST_F(ScriptCli, ProgressBarOnlyOnATerminal) {
    // Tries the same options that are used below, so a script(1) that lacks them leads to a skip
    // as well.
    if (std::system("script -qec true /dev/null >/dev/null 2>&1") != 0) GTEST_SKIP() << "script(1) is not installed";
    test::WriteGreyJpeg(images.File("a.jpg"), 12, 9, 100);
    test::WriteGreyJpeg(images.File("b.jpg"), 12, 9, 100);
    // stdout is thrown away, so what reaches the terminal can only be stderr. The options are
    // added behind the redirection, which the shell allows.
    const std::string run = Cli() + " compare " + Quote(images.Path()) + " >/dev/null";
    // script(1) gives the command a terminal and copies what it writes there.
    const auto onTerminal = [&](const std::string& options) {
        return Shell("script -qec " + Quote(run + options) + " /dev/null", scratch).out;
    };
    // After one of two pictures half of the bar is filled.
    EXPECT_NE(onTerminal("").find("examining  [####################....................] 1/2"), std::string::npos);
    EXPECT_EQ(onTerminal(" -q"), "");
    // Output meant for another program turns the bar off even when stderr is a terminal.
    EXPECT_EQ(onTerminal(" -0"), "");
    EXPECT_EQ(Shell(run, scratch).err, "") << "stderr is no terminal";
}

TEST_F(ScriptCli, WriteErrorsFailAndClosedPipesEndQuietly) {
    for (int k = 0; k < 40; ++k) test::WriteGreyJpeg(images.File("img" + std::to_string(k) + ".jpg"), 12, 9, 100);
    const std::string dir = Quote(images.Path());
    for (const std::string& args : std::vector<std::string>{"exif " + dir, "exif --format json " + dir, "compare " + dir,
                                    "similar " + Quote(images.File("img0.jpg")) + " " + dir, "plugins", "--help",
                                    "compare --help", "-V"}) {
        // Every write to /dev/full fails with ENOSPC. Short output may sit in a buffer until the
        // end, so even --help and -V must notice an error that shows only when the buffer is
        // flushed.
        Result r = Shell(Cli() + " " + args + " >/dev/full", scratch);
        EXPECT_EQ(r.code, 1) << args;
        EXPECT_NE(r.err.find("cannot write the output"), std::string::npos) << args << ": " << r.err;
    }
    // 1560 pairs are far more than a pipe holds; the reader stops after one
    // byte, with SIGPIPE left as it is and with it ignored.
    for (const std::string& prefix : {std::string(), std::string("trap '' PIPE; ")}) {
        // By default SIGPIPE ends the program without a word. The empty trap makes it inherit an
        // ignored signal, so the write returns EPIPE instead, and that must not produce a message
        // either.
        Result r = Shell(prefix + Cli() + " compare -t0 " + dir + " | head -c1", scratch);
        EXPECT_EQ(r.out.size(), 1u);
        EXPECT_EQ(r.err, "") << prefix;
    }
}

// ulimit -v counts in units of 1024 bytes and applies to the whole pipe, but head and tr only pass
// data along. tr turns the zeros into letters, so no newline ever ends the path.
TEST_F(ScriptCli, OutOfMemoryIsAnError) {
    // A path list of one 600 MB line cannot be held in 400 MB.
    Result r = Shell("ulimit -v 400000; head -c 600000000 /dev/zero | tr '\\0' a | " + Cli() + " compare -", scratch);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "tessara-cli: out of memory\n");
}

// A plug-in folder of the user's (XDG_DATA_HOME) holding the given files.
class PluginCli : public ScriptCli {
protected:
    // The blank at the end separates the assignment from the command that follows, and the setting
    // applies to that command alone.
    std::string Env() { return "XDG_DATA_HOME=" + Quote(data.Path()) + " "; }
    // The place below XDG_DATA_HOME where the program looks for the user's plug-ins; the two have
    // to agree.
    std::string PluginFolder() { return data.File("tessara/plugins"); }
    // A copy of one of the test plug-ins, under its own name or another.
    void AddPlugin(const std::string& from, std::string name = "") {
        // Does nothing if the folder is there already, so a test can add several plug-ins in turn.
        std::filesystem::create_directories(PluginFolder());
        test::WriteFile(PluginFolder() + "/" + (name.empty() ? from : name),
                        test::ReadFile(std::string(TESSARA_TEST_SPI_DIR) + "/" + from));
    }
    // Kept apart from images, so the plug-in files are never scanned as pictures.
    test::TempDir data;
};

TEST_F(PluginCli, ListsFoldersPluginsAndRefusedFiles) {
    AddPlugin("stall.spi");
    test::WriteFile(PluginFolder() + "/junk.spi", {'n', 'o', 't', ' ', 'E', 'L', 'F'});
    AddPlugin("archive.spi");
    AddPlugin("noinfo.spi");
    // Holds the same bytes as stall.spi, which is accepted, so this copy is refused for its name
    // and not for its content.
    AddPlugin("stall.spi", "PNG.SPI");
    std::filesystem::create_directory(PluginFolder() + "/folder.spi");
    Result r = Shell(Env() + Cli() + " plugins", scratch);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("folder\t" + PluginFolder() + "/\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("plugin\t"), std::string::npos) << "the bundled ones: " << r.out;
    EXPECT_NE(r.out.find("plugin\t" + PluginFolder() + "/stall.spi\t*.tst\t"), std::string::npos) << r.out;
    // Each entry is the file name, a tab and the start of the reason, matched behind the folder's
    // path as one piece of a line.
    for (const char* refused : {"junk.spi\tfile too short\n", "archive.spi\tnot an image import plug-in\n",
                                       "noinfo.spi\tno GetPluginInfo entry point\n", "folder.spi\tnot a regular file\n",
                                       "PNG.SPI\tthe same name as "})
        EXPECT_NE(r.out.find("refused\t" + PluginFolder() + "/" + refused), std::string::npos) << refused << r.out;

    // Under --verbose a run names each refused file once.
    Result run = Shell(Env() + Cli() + " compare -v " + Quote(images.Path()), scratch);
    EXPECT_EQ(run.code, 0) << run.err;
    std::size_t count = 0;
    // Moving on by one character keeps find from returning the same hit for ever.
    for (std::size_t at = 0; (at = run.err.find("junk.spi", at)) != std::string::npos; ++at) ++count;
    EXPECT_EQ(count, 1u) << run.err;

    // A relative XDG_DATA_HOME would load from the working directory.
    Result relative = Shell("cd " + Quote(data.Path()) + " && XDG_DATA_HOME=. " + Cli() + " plugins", scratch);
    // The command runs inside the data folder, so "." would lead to the real plug-ins. The folder
    // is still listed, with the reason it was not used.
    EXPECT_NE(relative.out.find("folder\t./tessara/plugins/\ta relative path\n"), std::string::npos) << relative.out;
    // stall.spi does lie in that folder, so its absence from the output shows that the folder was
    // not read.
    EXPECT_EQ(relative.out.find("stall.spi"), std::string::npos) << relative.out;
}

TEST_F(PluginCli, SkippedFilesSayWhatThePluginsMakeOfThem) {
    AddPlugin("mark1.spi");
    // 24-bit TSTP headers: 32767 x 32767 pixels, and 4 x 4 without the rows.
    test::WriteFile(images.File("huge.tst"), {'T', 'S', 'T', 'P', 24, 0, 0xFF, 0x7F, 0xFF, 0x7F, 0, 0});
    // Sizes are stored with the low byte first: FF 7F is 32767 and 04 00 is 4. A 4 x 4 picture at
    // 24 bits needs 48 bytes of rows, and none follow this header.
    test::WriteFile(images.File("cut.tst"), {'T', 'S', 'T', 'P', 24, 0, 4, 0, 4, 0, 0, 0});
    Result r = Shell(Env() + Cli() + " compare -v --filter all " + Quote(images.Path()), scratch);
    // Files that cannot be read do not make the run fail.
    EXPECT_EQ(r.code, 0) << r.err;
    for (const std::string& line : {"skipped (over the pixel limit: 32767 x 32767): " + images.File("huge.tst") + "\n",
                                    "skipped (damaged; mark1.spi reads its format): " + images.File("cut.tst") + "\n"})
        EXPECT_NE(r.err.find(line), std::string::npos) << line << r.err;
}

TEST_F(PluginCli, SignalsEndARunWhoseDecoderIsStuck) {
    AddPlugin("stall.spi");
    // A complete 1 x 1 picture: the header, three bytes of colour and one that fills the row up to
    // four. Nothing is missing, so the run is not cut short by damaged data.
    test::WriteFile(images.File("x.tst"), {'T', 'S', 'T', 'P', 24, 0, 1, 0, 1, 0, 0, 0, 1, 2, 3, 0});
    // This local variable hides the member data, hence this->data. There is no Quote here because
    // no shell reads the text. putenv keeps the pointer it is given, so both strings must live
    // until execl.
    const std::string data = "XDG_DATA_HOME=" + this->data.Path();
    const std::string markFile = scratch.File("stalled");
    const std::string mark = "TEST_STALL_MARK=" + markFile;
    const std::string folder = images.Path();
    // The exit codes follow the shell's habit of 128 plus the signal number: SIGINT is 2 and gives
    // 130, SIGTERM is 15 and gives 143.
    for (const auto& [sig, code] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        // A mark left by the first round would let the second signal go out before the decoder is
        // stuck.
        std::remove(markFile.c_str());
        // Started without a shell, so pid belongs to the program itself and the signal goes
        // straight to it.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::putenv(const_cast<char*>(data.c_str()));
            ::putenv(const_cast<char*>(mark.c_str()));
            // Affects only the child, whose stdout would otherwise mix with that of the test
            // runner.
            std::freopen("/dev/null", "w", stdout);
            // The test runner may have SIGINT ignored; the CLI keeps an ignored one.
            ::signal(sig, SIG_DFL);
            ::execl(TESSARA_CLI, TESSARA_CLI, "compare", "--filter", "all", folder.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // The signal comes once the decoder is stuck.
        for (int k = 0; k < 1000 && !std::filesystem::exists(markFile); ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The wait above lasts up to about ten seconds. This is an EXPECT, so that even without
        // the mark the child is still signalled and collected below.
        EXPECT_TRUE(std::filesystem::exists(markFile)) << "the decoder was reached";
        ::kill(pid, sig);
        const auto start = std::chrono::steady_clock::now();
        int status = 0;
        // With WNOHANG, waitpid returns 0 while the child is running, which lets the loop watch
        // the clock.
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(5)) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                // FAIL leaves the test at once, so the child is killed and collected first and
                // does not stay behind.
                FAIL() << "signal " << sig << " did not end the run";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // The program must end by its own exit. If the signal itself had killed it, WIFEXITED
        // would be false and there would be no exit code to compare.
        ASSERT_TRUE(WIFEXITED(status)) << sig;
        EXPECT_EQ(WEXITSTATUS(status), code) << sig;
    }
}

}  // namespace
}  // namespace tessara
