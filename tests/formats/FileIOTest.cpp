// SPDX-License-Identifier: MIT
// Replacing writes of the program's own files: what must stay untouched.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "database/PxdFile.h"
#include "database/PxlFile.h"
#include "shell/Favourites.h"
#include "shell/FileIO.h"
#include "tests/support/TempDir.h"

using namespace tessara;

namespace {

using test::TempDir;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

}  // namespace

// A large file opened by mistake as a database, file list or favourites is
// refused from its size, before anything is read into memory.
TEST(FileIO, ALargeFileIsRefusedUnread) {
    TempDir dir;
    const std::string big = dir.File("movie.pxd");
    Write(big, "");
    ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(kMaxDataFileBytes) + 1), 0);  // sparse
    std::string bytes = "old";
    EXPECT_FALSE(ReadWholeFile(big, bytes));
    EXPECT_EQ(bytes, "old");
    std::vector<CSearchFolder> folders(1);
    EXPECT_EQ(LoadPxd(big, folders), kArchiveNotOurs) << "refused as some other kind of file";
    EXPECT_EQ(folders.size(), 1u) << "the document's folders stay as they were";
    std::vector<std::string> paths;
    EXPECT_EQ(LoadPxl(big, paths), kArchiveOpenFailed);
}

// Every writer of the program's files leaves a read-only file as it was,
// also when the process may write anything (root).
TEST(FileIO, ReadOnlyFilesAreRefusedByEveryWriter) {
    struct Case {
        const char* name;
        std::function<bool(const std::string&)> save;
    };
    const Case cases[] = {
        {"db.pxd", [](const std::string& p) { return SavePxd(p, {{"/new/", 1}}) == kArchiveOk; }},
        {"list.pxl", [](const std::string& p) { return SavePxl(p, {"/new.jpg"}) == kArchiveOk; }},
        {"shortcut.csv", [](const std::string& p) { return SaveFavourites(p, {{"/new/", 1}}); }},
    };
    for (const Case& c : cases) {
        for (mode_t mode : {0444, 0400, 0000}) {
            TempDir dir;
            const std::string path = dir.File(c.name);
            Write(path, "old bytes");
            ASSERT_EQ(::chmod(path.c_str(), mode), 0);
            EXPECT_FALSE(c.save(path)) << c.name << " " << mode;
            struct stat st {};
            ASSERT_EQ(::stat(path.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, mode) << c.name;
            ASSERT_EQ(::chmod(path.c_str(), 0600), 0);  // readable again for the check
            EXPECT_EQ(ReadAll(path), "old bytes") << c.name;
        }
    }
}

TEST(FileIO, LinksAreFollowedToTheirTarget) {
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.File("real").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.File("links").c_str(), 0755), 0);
    const std::string target = dir.File("real/db.pxd");
    Write(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
    // A relative link in another folder, reached through a second link.
    const std::string link = dir.File("links/db.pxd"), second = dir.File("second.pxd");
    ASSERT_EQ(::symlink("../real/db.pxd", link.c_str()), 0);
    ASSERT_EQ(::symlink(link.c_str(), second.c_str()), 0);
    ASSERT_TRUE(WriteFileReplacing(second, "new"));
    EXPECT_EQ(ReadAll(target), "new");
    struct stat st {};
    for (const std::string& l : {link, second}) {
        ASSERT_EQ(::lstat(l.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << l;
    }
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);

    // A link to a file not there yet creates that file and stays a link.
    const std::string dangling = dir.File("links/later.pxd");
    ASSERT_EQ(::symlink("../real/later.pxd", dangling.c_str()), 0);
    ASSERT_TRUE(WriteFileReplacing(dangling, "created"));
    EXPECT_EQ(ReadAll(dir.File("real/later.pxd")), "created");
    ASSERT_EQ(::lstat(dangling.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // A loop is refused and left as it is.
    const std::string a = dir.File("a.pxd"), b = dir.File("b.pxd");
    ASSERT_EQ(::symlink(b.c_str(), a.c_str()), 0);
    ASSERT_EQ(::symlink(a.c_str(), b.c_str()), 0);
    EXPECT_FALSE(WriteFileReplacing(a, "x"));
    ASSERT_EQ(::lstat(a.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// A write that fails part way (the file size limit stands in for a full
// disk) leaves the old file whole and no temporary file behind.
TEST(FileIO, AFailedWriteKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir.File("db.pxd");
    Write(path, "old bytes");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(WriteFileReplacing(path, std::string(100000, 'n')) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write was reported as done";
    EXPECT_EQ(ReadAll(path), "old bytes");
    EXPECT_EQ(std::system(("test $(ls -A '" + dir.Path() + "' | wc -l) -eq 1").c_str()), 0);
}

// Names as the file system gives them (not UTF-8, control characters, the
// characters of the favourites' own format) read back byte for byte.
TEST(FileIO, NamesKeepTheirBytesInEveryFile) {
    const std::vector<std::string> names = {
        "/photos/caf\xE9/", "/tab\there/", "/new\nline/", "/cr\r/", "/a,b/", "\"quoted\"/x", "/mid\"dle/",
        "/\xFF\xFE/", "/写真/",
    };
    TempDir dir;
    std::vector<CSearchFolder> folders;
    for (std::size_t i = 0; i < names.size(); ++i) folders.push_back({names[i], static_cast<int>(i % 2)});

    ASSERT_EQ(SavePxd(dir.File("db.pxd"), folders), kArchiveOk);
    std::vector<CSearchFolder> pxd;
    ASSERT_EQ(LoadPxd(dir.File("db.pxd"), pxd), kArchiveOk);
    ASSERT_TRUE(SaveFavourites(dir.File("shortcut.csv"), folders));
    std::vector<CSearchFolder> csv;
    ASSERT_TRUE(LoadFavourites(dir.File("shortcut.csv"), csv));
    ASSERT_EQ(SavePxl(dir.File("list.pxl"), names), kArchiveOk);
    std::vector<std::string> pxl;
    ASSERT_EQ(LoadPxl(dir.File("list.pxl"), pxl), kArchiveOk);

    ASSERT_EQ(pxd.size(), names.size());
    ASSERT_EQ(csv.size(), names.size());
    EXPECT_EQ(pxl, names);
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(pxd[i].path, names[i]);
        EXPECT_EQ(csv[i].path, names[i]);
        EXPECT_EQ(csv[i].subfolders, static_cast<int>(i % 2)) << names[i];
    }
    // Plain paths are still written as they are.
    EXPECT_EQ(SerializeFavourites({{"/p/", 1}, {"/a,b/", 0}}), "/p/,1\r\n\"/a,b/\",0\r\n");
}
