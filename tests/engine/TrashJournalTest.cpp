// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "shell/TrashJournal.h"
#include "tests/engine/TestImages.h"

namespace tessara {
namespace {

// Tests the journal of files moved to the trash and the move that puts such a file back. The
// journal tests write through one TrashJournal, let it go out of scope and read with a new one on
// the same path, so what they compare has come from the disk. File builds the entries with one
// fixed modification time, and a test changes it where the time matters. The tests of PutBack work
// on real files in a temporary folder and check both the result code and what is left on disk.
TrashedFile File(const std::string& path, const std::string& trashed, std::int64_t size) {
    TrashedFile f;
    f.path = path;
    f.trashed = trashed;
    f.size = size;
    f.mtimeNs = 1700000000123456789;
    return f;
}

TEST(TrashJournal, ActionsAndStatesSurviveDamagedAndCutLines) {
    test::TempDir dir;
    const std::string path = dir.File("state/tessara/trash-journal");  // its folders are made
    std::string error;
    {
        TrashJournal journal(path);
        ASSERT_TRUE(journal.Trashed("a1", File("/p/x.jpg", "/t/files/x.jpg", 10), error)) << error;
        // Tabs separate the fields and a newline ends a line, so names that hold a tab, a
        // backslash or a newline come back whole only if the journal escapes them.
        ASSERT_TRUE(journal.Trashed("a1", File("/p/tab\there\\.jpg", "/t/files/tab\there\\.jpg", 20), error));
        ASSERT_TRUE(journal.Trashed("a2", File("/p/new\nline.jpg", "/t/files/new\nline.jpg", 30), error));
        ASSERT_TRUE(journal.Restored("a1", File("/p/x.jpg", "/t/files/x.jpg", 10), error));
        ASSERT_TRUE(journal.Lost("a2", File("/p/new\nline.jpg", "/t/files/new\nline.jpg", 30), error));
        ASSERT_TRUE(journal.Sync(error));
    }
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Only the owner may read or write the journal, which lists the paths of the user's files.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    std::vector<std::uint8_t> bytes = test::ReadFile(path);
    const std::string good(bytes.begin(), bytes.end());
    // A line with one byte changed, a line of another writer's garbage, and a
    // last line cut short by a crash are passed over.
    std::string damaged = good;
    // The inner search finds the first a1 line, and starting one character later with a leading
    // newline gives the second one, the entry with the tab in its name.
    const std::size_t second = damaged.find("\ntrash\ta1\t", damaged.find("trash\ta1\t") + 1);
    // The first "20" after that point becomes "90". One digit changes while the line keeps its
    // length, so the damage does not show in its shape.
    damaged[damaged.find("20", second)] = '9';
    damaged += "restore\ta1\tgarbage\n";
    // Thirty characters without a newline: the file now ends in the middle of a line.
    damaged += good.substr(good.find("restore\ta1"), 30);
    test::WriteFile(path, std::vector<std::uint8_t>(damaged.begin(), damaged.end()));
    // And an action appended after the cut line still counts.
    {
        TrashJournal journal(path);
        // The new entry must not be joined to the cut line, or both would be lost together.
        ASSERT_TRUE(journal.Trashed("a3", File("/p/y.jpg", "", 40), error));
    }

    std::vector<TrashAction> actions;
    ASSERT_TRUE(TrashJournal(path).Read(actions, error)) << error;
    // The actions come in the order in which they first appear: a1, a2, a3. The later restore and
    // lost lines add no action or file, they change the state of a file already listed.
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions[0].id, "a1");
    ASSERT_EQ(actions[0].files.size(), 1u) << "the damaged line is not read";
    EXPECT_EQ(actions[0].files[0].path, "/p/x.jpg");
    EXPECT_EQ(actions[0].files[0].state, TrashedFile::Restored);
    EXPECT_EQ(actions[0].files[0].mtimeNs, 1700000000123456789);
    ASSERT_EQ(actions[1].files.size(), 1u);
    EXPECT_EQ(actions[1].files[0].path, "/p/new\nline.jpg");
    EXPECT_EQ(actions[1].files[0].state, TrashedFile::Lost);
    ASSERT_EQ(actions[2].files.size(), 1u) << "the line after the cut one";
    EXPECT_EQ(actions[2].files[0].state, TrashedFile::InTrash);

    // The undamaged journal holds the escaped name whole.
    test::WriteFile(path, std::vector<std::uint8_t>(good.begin(), good.end()));
    // actions still holds the earlier result, in which a1 had one file, so finding two also shows
    // that Read replaces the list and does not append to it.
    ASSERT_TRUE(TrashJournal(path).Read(actions, error));
    ASSERT_EQ(actions[0].files.size(), 2u);
    EXPECT_EQ(actions[0].files[1].path, "/p/tab\there\\.jpg");
    EXPECT_EQ(actions[0].files[1].size, 20);

    // A journal that does not exist is no error: it reads as an empty list, and the old contents
    // of actions are cleared.
    EXPECT_TRUE(TrashJournal(dir.File("none")).Read(actions, error));
    EXPECT_TRUE(actions.empty());
}

// Every time and size the journal writes is read back: a file last changed
// long before 1970 has a large negative modification time.
TEST(TrashJournal, ExtremeNumbersComeBack) {
    test::TempDir dir;
    const std::string path = dir.File("journal");
    std::string error;
    TrashedFile old = File("/p/old.jpg", "/t/files/old.jpg", INT64_MAX);
    // The lowest 64-bit value has no positive counterpart, so a parser that reads the digits first
    // and then negates would overflow on it.
    old.mtimeNs = INT64_MIN;
    TrashedFile early = File("/p/early.jpg", "/t/files/early.jpg", 0);
    // Minus 10^18 nanoseconds is 10^9 seconds, nearly 32 years, before 1970.
    early.mtimeNs = -1000000000000000000;
    {
        TrashJournal journal(path);
        ASSERT_TRUE(journal.Trashed("a1", old, error)) << error;
        ASSERT_TRUE(journal.Trashed("a1", early, error)) << error;
    }
    std::vector<TrashAction> actions;
    ASSERT_TRUE(TrashJournal(path).Read(actions, error)) << error;
    ASSERT_EQ(actions.size(), 1u);
    ASSERT_EQ(actions[0].files.size(), 2u);
    EXPECT_EQ(actions[0].files[0].size, INT64_MAX);
    EXPECT_EQ(actions[0].files[0].mtimeNs, INT64_MIN);
    EXPECT_EQ(actions[0].files[1].mtimeNs, -1000000000000000000);
}

TEST(TrashJournal, PutBackNeverOverwrites) {
    test::TempDir dir;
    for (const char* folder : {"/Trash", "/Trash/files", "/Trash/info", "/p"}) ::mkdir((dir.Path() + folder).c_str(), 0700);
    const std::string trashed = dir.File("Trash/files/a.jpg"), info = dir.File("Trash/info/a.jpg.trashinfo");
    test::WriteFile(trashed, {1, 2, 3});
    test::WriteFile(info, {'i'});
    test::WriteFile(dir.File("p/a.jpg"), {9});
    std::string error;
    // The target name is taken, so the file there keeps its one byte.
    EXPECT_EQ(PutBack(trashed, dir.File("p/a.jpg"), error), PutBackResult::Exists);
    EXPECT_EQ(test::ReadFile(dir.File("p/a.jpg")), std::vector<std::uint8_t>{9});
    // A file where its folder was: left as it is, and the picture in the trash.
    test::WriteFile(dir.File("q"), {8});
    // The folder q/r cannot be made because q is a file; that is Failed, not Exists, as the target
    // itself is not there.
    EXPECT_EQ(PutBack(trashed, dir.File("q/r/a.jpg"), error), PutBackResult::Failed);
    EXPECT_EQ(test::ReadFile(dir.File("q")), std::vector<std::uint8_t>{8});
    EXPECT_EQ(test::ReadFile(trashed), (std::vector<std::uint8_t>{1, 2, 3}));
    ::unlink(dir.File("p/a.jpg").c_str());
    // The same call now succeeds, as only the file in the way had stopped it, and the three bytes
    // show that the refused attempts left the trashed copy intact.
    EXPECT_EQ(PutBack(trashed, dir.File("p/a.jpg"), error), PutBackResult::Done);
    EXPECT_EQ(test::ReadFile(dir.File("p/a.jpg")), (std::vector<std::uint8_t>{1, 2, 3}));
    struct stat st {};
    // PutBack is given no path for this file, so it has to work it out from the trashed one:
    // files/a.jpg goes with info/a.jpg.trashinfo.
    EXPECT_NE(::stat(info.c_str(), &st), 0) << "its .trashinfo goes with it";
}

// The folders the file was in, removed since, are made again.
TEST(TrashJournal, PutBackMakesTheFoldersThatWent) {
    test::TempDir dir;
    for (const char* folder : {"/Trash", "/Trash/files", "/Trash/info"}) ::mkdir((dir.Path() + folder).c_str(), 0700);
    const std::string trashed = dir.File("Trash/files/a.jpg");
    // No .trashinfo is written here, and PutBack must still report Done without it.
    test::WriteFile(trashed, {1, 2, 3});
    std::string error;
    // Two folder levels are missing, so making only the direct parent would not be enough.
    const std::string path = dir.File("gone/deeper/a.jpg");
    ASSERT_EQ(PutBack(trashed, path, error), PutBackResult::Done) << error;
    EXPECT_EQ(test::ReadFile(path), (std::vector<std::uint8_t>{1, 2, 3}));
    struct stat st {};
    ASSERT_EQ(::stat(dir.File("gone/deeper").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

}  // namespace
}  // namespace tessara
