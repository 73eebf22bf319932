// SPDX-License-Identifier: MIT
// tessara-cli groups, trash and restore, with HOME and the XDG folders in a
// temporary folder so that the user's own trash and journal are never touched.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/ShellRun.h"
#include "tests/engine/TestImages.h"

namespace tessara {
namespace {

namespace fs = std::filesystem;

using Result = test::ShellResult;
// Drives the tessara-cli program through a shell on generated pictures and checks its output, its
// exit code and what it leaves on disk. The fixture puts the pictures below a temporary home, and
// Run points HOME and the XDG folders there for each command. Output is cut up with Lines and
// Fields, and Snapshot maps taken before and after a command show which files moved. The rates
// that compare prints serve as the reference for what groups reports, and the groups output in
// turn tells which files trash should move. A restore has something to do only after a trash run
// in the same fixture.
std::string Quote(const std::string& text) { return test::ShellQuote(text); }

// Starts with one empty field, so out.back() is valid from the first character and an empty line
// gives one empty field. Two tabs in a row give an empty field between them. Escapes are not
// undone, so the file names used here must need none.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out(1);
    for (char c : line) {
        if (c == '\t') out.emplace_back();
        else out.back() += c;
    }
    return out;
}

// Counts only lines ended by a newline: "a\nb\n" gives two, while text after the last newline is
// dropped. Empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find('\n', start)) != std::string::npos; start = at + 1)
        out.push_back(text.substr(start, at - start));
    return out;
}

// Every file below folder with its bytes.
std::map<std::string, std::vector<std::uint8_t>> Snapshot(const std::string& folder) {
    std::map<std::string, std::vector<std::uint8_t>> out;
    // The iterator would throw on a folder that does not exist, so that case gives an empty map.
    if (!fs::exists(folder)) return out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) out[e.path().string()] = test::ReadFile(e.path().string());
    return out;
}

// Pictures in groups of near-copies (the same pattern a little brighter,
// smaller, or more compressed) and a few that resemble nothing.
void MakePictures(const std::string& folder) {
    fs::create_directories(folder);
    // Three groups of four pictures, and with the two grey ones below 14 files in all.
    for (int g = 0; g < 3; ++g) {
        // The inner lambda copies g, shift, w and h, so it stays usable after the outer call has
        // returned.
        auto pattern = [g](int shift, int w, int h) {
            return [=](int x, int y) {
                // Maps the pixel to a 64 x 64 grid, so the picture looks the same at either size:
                // x = 48 of 96 and x = 24 of 48 both give u = 32.
                const int u = x * 64 / w, v = y * 64 / h;
                // Values wrap at 256 instead of stopping at white: g = 2 with u = v = 63 and no
                // shift gives 315 + 126 + 160 = 601, stored as 89.
                return test::Rgb{static_cast<std::uint8_t>((u * (3 + g) + v * 2 + g * 80 + shift) & 0xFF),
                                 static_cast<std::uint8_t>((v * (4 - g) + u + shift) & 0xFF),
                                 static_cast<std::uint8_t>(((u ^ v) * (g + 1) + shift) & 0xFF)};
            };
        };
        const std::string base = folder + "/g" + std::to_string(g);
        test::WriteJpeg(base + "_orig.jpg", 96, 72, pattern(0, 96, 72), 95);
        // A shift of 3 raises each channel by 3, except that 253 to 255 wrap round to 0 to 2.
        test::WriteJpeg(base + "_bright.jpg", 96, 72, pattern(3, 96, 72), 95);
        test::WriteJpeg(base + "_small.jpg", 48, 36, pattern(0, 48, 36), 95);
        test::WriteJpeg(base + "_q40.jpg", 96, 72, pattern(0, 96, 72), 40);
    }
    test::WriteGreyJpeg(folder + "/grey40.jpg", 30, 30, 40);
    test::WriteGreyJpeg(folder + "/grey200.jpg", 30, 30, 200);
}

// GoogleTest builds a new fixture for each test, so the files one test moves or damages are still
// in place for the next one.
class GroupsCli : public ::testing::Test {
protected:
    // The members exist before this body runs, so dir can already give paths. The home folder
    // itself is made by MakePictures, which creates the missing parents of the pictures folder.
    GroupsCli() {
        home = dir.File("home");
        pictures = home + "/pictures";
        MakePictures(pictures);
    }

    // Runs tessara-cli with the temporary HOME and XDG folders.
    Result Run(const std::string& args, const std::string& env = "", const std::string& cwd = "") {
        // env stands after the XDG settings, so an assignment there wins over them. args is put in
        // unquoted, which lets a test add a redirection such as 2>&-, but callers must quote their
        // paths themselves. If the cd fails, && keeps the program from running in the wrong
        // folder.
        const std::string line = "cd " + Quote(cwd.empty() ? dir.Path() : cwd) + " && HOME=" + Quote(home) +
                                 " XDG_DATA_HOME=" + Quote(home + "/.local/share") +
                                 " XDG_STATE_HOME=" + Quote(home + "/.local/state") +
                                 " XDG_CACHE_HOME=" + Quote(home + "/.cache") + " " + env + " " +
                                 Quote(TESSARA_CLI) + " " + args;
        return test::RunShell(line, dir);
    }

    // The dup paths of a groups run's TSV output.
    static std::set<std::string> Dups(const std::string& tsv) {
        // A path listed twice would collapse into one here; the first test checks separately that
        // this does not happen.
        std::set<std::string> out;
        for (const std::string& line : Lines(tsv)) {
            const auto f = Fields(line);
            if (f.size() == 4 && f[1] == "dup") out.insert(f[3]);
        }
        return out;
    }

    // Must agree with the XDG_DATA_HOME that Run sets, or the tests would look in a folder the
    // program never uses.
    std::string Trash() const { return home + "/.local/share/Trash"; }

    test::TempDir dir;
    std::string home, pictures;
};

// With --no-verify every duplicate reaches the threshold against its keeper;
// with the structural check (the default) it is among the keeper's candidates
// that compare --verify lists, which may be below the threshold.
TEST_F(GroupsCli, EveryDuplicateReachesTheThresholdAgainstItsKeeperAndIsInOneGroup) {
    const std::string references = dir.File("originals");
    fs::create_directories(references);
    // A byte copy of a picture from group g1, so with references in use this copy has to become
    // the keeper of that group.
    fs::copy_file(pictures + "/g1_small.jpg", references + "/g1.jpg");
    // Greys of 41 and 42 lie close to each other and to grey40, which tempts the grouping to list
    // one reference as a duplicate of another.
    test::WriteGreyJpeg(references + "/grey41.jpg", 10, 10, 41);
    test::WriteGreyJpeg(references + "/grey42.jpg", 10, 10, 42);

    // Every rate of every ordered pair, as compare gives it.
    const Result all = Run("compare -t 0 " + Quote(references) + " " + Quote(pictures));
    ASSERT_EQ(all.code, 0) << all.err;
    // The key is source then candidate, so the two directions of a pair are looked up separately.
    std::map<std::pair<std::string, std::string>, int> rates;
    for (const std::string& line : Lines(all.out)) {
        const auto f = Fields(line);
        ASSERT_EQ(f.size(), 3u) << line;
        rates[{f[0], f[1]}] = std::stoi(f[2]);
    }

    // Filled once per threshold, so the loops below need no further compare run for each
    // combination.
    std::map<int, std::set<std::pair<std::string, std::string>>> verified;  // threshold -> pairs
    for (int threshold : {60, 90}) {
        const Result v = Run("compare --verify -t " + std::to_string(threshold) + " " + Quote(references) + " " + Quote(pictures));
        ASSERT_EQ(v.code, 0) << v.err;
        for (const std::string& line : Lines(v.out)) verified[threshold].insert({Fields(line)[0], Fields(line)[1]});
    }

    // Four keep rules, two thresholds, references on or off and the check on or off make 32 runs
    // of groups.
    for (const char* keep : {"largest", "newest", "oldest", "first"}) {
        for (int threshold : {60, 90}) {
            for (bool withReferences : {false, true}) {
                for (bool verify : {false, true}) {
                    const std::string what = std::string(keep) + " " + std::to_string(threshold) + (withReferences ? " ref" : "") +
                                             (verify ? "" : " no-verify");
                    // The originals are passed in either case, as references or as an ordinary
                    // folder, so the rates gathered above cover the pairs of every run.
                    const Result r = Run("groups --keep=" + std::string(keep) + (verify ? "" : " --no-verify") + " -t " +
                                         std::to_string(threshold) +
                                         (withReferences ? " --reference " + Quote(references) : " " + Quote(references)) +
                                         " " + Quote(pictures));
                    ASSERT_EQ(r.code, 0) << r.err;
                    // Holds keepers and duplicates alike, so a keeper that turns up as a duplicate
                    // elsewhere is caught too.
                    std::set<std::string> seen;
                    std::map<std::string, std::string> keeperOf;  // group -> keeper
                    int lastGroup = 0, dups = 0;
                    for (const std::string& line : Lines(r.out)) {
                        const auto f = Fields(line);
                        ASSERT_EQ(f.size(), 4u) << line;
                        EXPECT_TRUE(seen.insert(f[3]).second) << f[3] << " in two groups, " << what;
                        const int group = std::stoi(f[0]);
                        if (f[1] == "keep") {
                            // Group numbers start at 1 and rise by one without gaps, in the order
                            // the keepers are printed.
                            EXPECT_EQ(group, lastGroup + 1) << what;
                            // A keeper has no rate, so its column holds a dash, and the number
                            // must not be read before this case is left.
                            EXPECT_EQ(f[2], "-");
                            lastGroup = group;
                            keeperOf[f[0]] = f[3];
                            continue;
                        }
                        ASSERT_EQ(f[1], "dup") << line;
                        // Also makes sure that the keeper looked up next was really stored;
                        // operator[] would otherwise add an empty path.
                        ASSERT_EQ(group, lastGroup) << "a group's lines stand together, its keeper first";
                        ++dups;
                        const std::string& keeper = keeperOf[f[0]];
                        // The keeper is the source and the duplicate the candidate. With find, a
                        // pair that compare never listed fails the test instead of counting as a
                        // rate of 0.
                        auto it = rates.find({keeper, f[3]});
                        ASSERT_NE(it, rates.end()) << keeper << " " << f[3];
                        EXPECT_EQ(std::stoi(f[2]), it->second) << what;
                        if (verify) {
                            EXPECT_EQ(verified[threshold].count({keeper, f[3]}), 1u) << what << ": " << keeper << " " << f[3];
                        } else {
                            // Rates are in hundredths of a percent and the division drops the
                            // rest: 9000 gives 90 and reaches a threshold of 90, while 8999 gives
                            // 89 and does not.
                            EXPECT_GE(it->second / 100, threshold) << what;
                        }
                        if (withReferences) {
                            // rfind with position 0 returns 0 only when the path starts with the
                            // references folder.
                            EXPECT_NE(f[3].rfind(references, 0), 0u) << "a reference is a dup: " << f[3];
                        }
                    }
                    // Without a duplicate, the checks inside the loop would pass without having
                    // tested anything.
                    EXPECT_GT(dups, 0) << what;
                    if (withReferences && threshold == 60) {
                        // The copy of g1_small among the originals keeps its group.
                        bool kept = false;
                        for (const auto& [group, keeper] : keeperOf) kept = kept || keeper == references + "/g1.jpg";
                        EXPECT_TRUE(kept) << r.out;
                    }
                }
            }
        }
    }

    // JSON holds the same groups.
    const Result tsv = Run("groups " + Quote(pictures));
    const Result json = Run("groups --format=json " + Quote(pictures));
    ASSERT_EQ(json.code, 0);
    // The JSON is rebuilt from the TSV lines and compared as text, so spacing and order count as
    // well. A group with two duplicates becomes a keep member followed by an array of two objects.
    std::string expected = "[";
    std::string group;
    for (const std::string& line : Lines(tsv.out)) {
        const auto f = Fields(line);
        if (f[1] == "keep") {
            // group is empty only before the first keeper, when there is no earlier group to
            // close.
            if (group != "") expected += "]},";
            expected += "\n  {\"keep\": \"" + f[3] + "\", \"duplicates\": [";
            group = f[0];
        } else {
            // The text ends in } after a duplicate and in [ after a keeper, so the comma goes only
            // between two duplicates.
            if (expected.back() == '}') expected += ", ";
            expected += "{\"path\": \"" + f[3] + "\", \"rate\": " + f[2] + "}";
        }
    }
    // With no groups this gives "[]" and a newline; otherwise the last group is closed first.
    expected += group.empty() ? "]\n" : "]}\n]\n";
    EXPECT_EQ(json.out, expected);
    // The summary goes to stderr, which keeps stdout readable for a script.
    EXPECT_NE(tsv.err.find(" groups of "), std::string::npos) << tsv.err;
}

TEST_F(GroupsCli, DryRunTrashAndRestore) {
    const auto before = Snapshot(pictures);
    // Relative paths: the journal must hold where the files were whatever the folder restore runs in.
    const Result groups = Run("groups home/pictures");
    ASSERT_EQ(groups.code, 0) << groups.err;
    const std::set<std::string> dups = Dups(groups.out);
    ASSERT_GE(dups.size(), 3u) << groups.out;
    std::set<std::string> absolute;
    // The program prints paths in the form they were given, here home/pictures/..., and Run works
    // in dir by default. Putting that folder in front gives the keys that Snapshot uses.
    for (const std::string& dup : dups) absolute.insert(dir.Path() + "/" + dup);

    // A dry run names them and touches nothing.
    const Result dry = Run("trash --dry-run home/pictures");
    ASSERT_EQ(dry.code, 0) << dry.err;
    const auto dryLines = Lines(dry.out);
    EXPECT_EQ(std::set<std::string>(dryLines.begin(), dryLines.end()), dups);
    EXPECT_EQ(Snapshot(pictures), before);
    // Neither the trash nor the journal's folder may be created by a dry run, not even empty.
    EXPECT_FALSE(fs::exists(Trash()));
    EXPECT_FALSE(fs::exists(home + "/.local/state/tessara"));

    const Result trash = Run("trash home/pictures");
    ASSERT_EQ(trash.code, 0) << trash.err;
    const auto moved = Lines(trash.out);
    EXPECT_EQ(std::set<std::string>(moved.begin(), moved.end()), dups);
    // Goes through the old snapshot instead of the output, so a file that vanished without being
    // reported is found as well.
    for (const auto& [path, bytes] : before) {
        const bool dup = absolute.count(path) != 0;
        EXPECT_EQ(fs::exists(path), !dup) << path;
        if (!dup) continue;
        // Each in the trash with its bytes and a valid .trashinfo.
        const std::string name = fs::path(path).filename().string();
        // The trash was empty and the names in the pictures folder are unique, so each file is
        // expected under its plain name.
        EXPECT_EQ(test::ReadFile(Trash() + "/files/" + name), bytes) << name;
        const auto info = test::ReadFile(Trash() + "/info/" + name + ".trashinfo");
        const std::string text(info.begin(), info.end());
        // Path is absolute although the command was given a relative folder. The date itself is
        // not compared.
        EXPECT_EQ(text.rfind("[Trash Info]\nPath=" + path + "\nDeletionDate=", 0), 0u) << text;
    }
    const Result list = Run("restore --list");
    EXPECT_EQ(Lines(list.out).size(), dups.size()) << list.out;

    // One file back in its place: restore leaves that one in the trash.
    const std::string blocked = *absolute.begin();
    test::WriteFile(blocked, {'x'});
    // Runs in another folder than trash did; a relative path from the journal would lead to the
    // wrong place here.
    Result restore = Run("restore", "", pictures);
    // One file left behind makes the exit code 1, even though the others are put back.
    EXPECT_EQ(restore.code, 1);
    EXPECT_NE(restore.err.find("a file exists there, left in the trash: " + blocked), std::string::npos) << restore.err;
    EXPECT_EQ(test::ReadFile(blocked), std::vector<std::uint8_t>{'x'});
    EXPECT_EQ(Lines(restore.out).size(), dups.size() - 1);
    EXPECT_TRUE(fs::exists(Trash() + "/files/" + fs::path(blocked).filename().string()));

    // Once it is out of the way, the next restore puts it back.
    fs::remove(blocked);
    restore = Run("restore", "", home);
    EXPECT_EQ(restore.code, 0) << restore.err;
    // Only the blocked file is listed, so those restored by the earlier run are not handled a
    // second time.
    EXPECT_EQ(Lines(restore.out), std::vector<std::string>{blocked});
    EXPECT_EQ(Snapshot(pictures), before);
    EXPECT_TRUE(fs::is_empty(Trash() + "/files"));
    EXPECT_TRUE(fs::is_empty(Trash() + "/info"));
    // An empty trash is no error: the exit code is 0 and the message goes to stderr.
    restore = Run("restore");
    EXPECT_EQ(restore.code, 0);
    EXPECT_EQ(restore.out, "");
    EXPECT_NE(restore.err.find("nothing to restore"), std::string::npos);
}

// The folder the duplicates were in was removed since: restore makes it again,
// but never in place of a file that now has its name.
TEST_F(GroupsCli, RestoreMakesTheFolderThatWent) {
    const std::string album = home + "/album/2019";
    fs::create_directories(album);
    for (const char* name : {"g0_orig.jpg", "g0_q40.jpg", "g1_orig.jpg", "g1_q40.jpg"})
        fs::copy_file(pictures + "/" + name, album + "/" + name);
    const auto before = Snapshot(album);
    const Result trash = Run("trash " + Quote(album));
    ASSERT_EQ(trash.code, 0) << trash.err;
    const auto moved = Lines(trash.out);
    ASSERT_GE(moved.size(), 2u) << trash.out;

    // Takes the kept pictures along with the folder, so afterwards only what restore brings back
    // is there.
    fs::remove_all(home + "/album");
    Result restore = Run("restore");
    EXPECT_EQ(restore.code, 0) << restore.err;
    // Compared as a list, so restore must also keep the order in which trash reported the files.
    EXPECT_EQ(Lines(restore.out), moved);
    for (const std::string& path : moved) EXPECT_EQ(test::ReadFile(path), before.at(path)) << path;

    // Again, with a file where the folder was.
    for (const auto& [path, bytes] : before)
        if (!fs::exists(path)) test::WriteFile(path, bytes);
    const Result again = Run("trash " + Quote(album));
    ASSERT_EQ(again.code, 0) << again.err;
    // The second round must move the same files, because the message checked below is looked up by
    // moved[0].
    ASSERT_EQ(Lines(again.out), moved) << again.err;
    fs::remove_all(home + "/album");
    // The path album/2019 now leads through a plain file, so making the folder fails with ENOTDIR,
    // whose text appears in the message.
    test::WriteFile(home + "/album", {'x'});
    restore = Run("restore");
    EXPECT_EQ(restore.code, 1);
    EXPECT_NE(restore.err.find("cannot put back (Not a directory), left in the trash: " + moved[0]), std::string::npos)
        << restore.err;
    // The file in the way keeps its content, and the empty output below shows that nothing counts
    // as restored.
    EXPECT_EQ(test::ReadFile(home + "/album"), std::vector<std::uint8_t>{'x'});
    EXPECT_EQ(restore.out, "");
}

TEST_F(GroupsCli, AFileChangedSinceItWasExaminedIsNotMoved) {
    const std::set<std::string> dups = Dups(Run("groups " + Quote(pictures)).out);
    ASSERT_GE(dups.size(), 2u);
    // The change has to reach a file that is still in place, which is why at least two duplicates
    // are required above.
    const std::string changed = *dups.rbegin();
    const Result trash = Run("trash " + Quote(pictures),
                             "LD_PRELOAD=" + Quote(TESSARA_TRASH_SHIM) + " TEST_TRASH_TOUCH=" + Quote(changed));
    EXPECT_EQ(trash.code, 1);
    EXPECT_NE(trash.err.find("changed since it was examined, not moved: " + changed), std::string::npos) << trash.err;
    EXPECT_TRUE(fs::exists(changed));
    const auto moved = Lines(trash.out);
    // Only the changed file is held back; the other duplicates still go.
    EXPECT_EQ(moved.size(), dups.size() - 1);
    for (const std::string& path : moved) EXPECT_FALSE(fs::exists(path)) << path;
}

// The kept file of a later group changes once the first duplicate has gone:
// that group's duplicates stay, so its last copy is never lost.
TEST_F(GroupsCli, DuplicatesStayWhenTheirKeptFileChanged) {
    // One list per group with the keeper at index 0 and its duplicates after it. The keep line
    // comes first in each group, so groups.back() exists when a dup line is read.
    std::vector<std::vector<std::string>> groups;
    for (const std::string& line : Lines(Run("groups " + Quote(pictures)).out)) {
        const auto f = Fields(line);
        ASSERT_EQ(f.size(), 4u) << line;
        if (f[1] == "keep") groups.push_back({f[3]});
        else groups.back().push_back(f[3]);
    }
    // The first group supplies the move that sets off the change, and the last one is the group
    // being tested.
    ASSERT_GE(groups.size(), 2u);
    const std::vector<std::string>& last = groups.back();
    const Result trash = Run("trash " + Quote(pictures),
                             "LD_PRELOAD=" + Quote(TESSARA_TRASH_SHIM) + " TEST_TRASH_TOUCH=" + Quote(last[0]));
    EXPECT_EQ(trash.code, 1);
    EXPECT_NE(trash.err.find("the kept file changed since it was examined, its duplicates not moved: " + last[0]),
              std::string::npos)
        << trash.err;
    // Checks the keeper and its duplicates, since the list holds both.
    for (const std::string& path : last) EXPECT_TRUE(fs::exists(path)) << path;
    // Shows that the first duplicate did go, so the later group was held back by the change and
    // not by a run that moved nothing.
    EXPECT_FALSE(fs::exists(groups.front()[1]));
}

// A plain file at .local/state makes it impossible to create the journal below it. The run must
// find this out before the first move, as a file moved without a record could not be restored.
TEST_F(GroupsCli, AJournalThatCannotBeWrittenMovesNothing) {
    const auto before = Snapshot(pictures);
    fs::create_directories(home + "/.local");
    test::WriteFile(home + "/.local/state", {1});  // a file where the journal's folder would be
    const Result trash = Run("trash " + Quote(pictures));
    EXPECT_EQ(trash.code, 1);
    EXPECT_EQ(trash.out, "");
    EXPECT_NE(trash.err.find("nothing moved"), std::string::npos) << trash.err;
    EXPECT_EQ(Snapshot(pictures), before);
}

// With stderr closed the journal may be given its number: the run's
// summary must not be written into it.
TEST_F(GroupsCli, AClosedStderrWritesNothingIntoTheJournal) {
    // The shell closes descriptor 2 for the program. A newly opened file gets the lowest free
    // number, so the journal could become descriptor 2 and receive whatever is written to stderr.
    const Result trash = Run("trash " + Quote(pictures) + " 2>&-");
    ASSERT_EQ(trash.code, 0) << trash.err;
    ASSERT_FALSE(trash.out.empty());
    const auto journal = test::ReadFile(home + "/.local/state/tessara/trash-journal");
    const std::string text(journal.begin(), journal.end());
    // Messages on stderr begin with the program's name, so finding it here would mean that one had
    // landed in the journal.
    EXPECT_EQ(text.find("tessara-cli"), std::string::npos) << text;
    for (const std::string& line : Lines(text))
        EXPECT_TRUE(line.rfind("#", 0) == 0 || line.rfind("trash\t", 0) == 0) << line;
}

TEST_F(GroupsCli, AHomeFolderReportsNothingOfItsTrashAndThumbnails) {
    // Copies of every picture in the trash and in the thumbnail cache.
    for (const std::string& copies :
         {home + "/.local/share/Trash/files", home + "/.cache/thumbnails/normal", home + "/.cache/thumbnails/large"}) {
        fs::create_directories(copies);
        // Exact copies would match their originals, so a scan that entered these folders would
        // show their paths in the output.
        for (const auto& e : fs::directory_iterator(pictures)) fs::copy_file(e.path(), copies + "/" + e.path().filename().string());
    }
    for (const char* command : {"compare", "groups", "trash --dry-run", "exif"}) {
        const Result r = Run(std::string(command) + " -r " + Quote(home));
        EXPECT_EQ(r.code, 0) << command << r.err;
        // Guards against a run that finds no picture at all, which would pass the two checks
        // below.
        EXPECT_NE(r.out, "") << command;
        EXPECT_EQ(r.out.find("/.local/"), std::string::npos) << command << "\n" << r.out;
        EXPECT_EQ(r.out.find("/.cache/"), std::string::npos) << command << "\n" << r.out;
    }
    // Exclusions: by name, and by the whole path.
    const Result r = Run("compare -r --exclude='g0_*' --exclude=" + Quote(pictures + "/g1_*") + " " + Quote(home));
    EXPECT_EQ(r.code, 0) << r.err;
    // The g2 pictures match neither pattern and must still be listed, which shows that the
    // exclusions do not drop everything.
    EXPECT_NE(r.out.find("/g2_"), std::string::npos);
    EXPECT_EQ(r.out.find("/g0_"), std::string::npos);
    EXPECT_EQ(r.out.find("/g1_"), std::string::npos);
}

}  // namespace
}  // namespace tessara
