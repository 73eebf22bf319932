// SPDX-License-Identifier: MIT
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

#include "shell/FolderWalk.h"
#include "shell/StringUtil.h"
#include "tests/engine/TestImages.h"
#include "tests/support/ListingOrder.h"

namespace tessara {
namespace {

using test::TempDir;

// Cuts root and the slash after it off each path by length alone, so a path must lie below root;
// one shorter than root plus a slash would make substr throw. The set drops order and repeats, so
// tests that care about either look at the list itself.
std::set<std::string> Names(const std::vector<std::string>& paths, const std::string& root) {
    std::set<std::string> out;
    for (const auto& p : paths) out.insert(p.substr(root.size() + 1));
    return out;
}

TEST(HasExtension, CaseRules) {
    struct Case {
        const char* path;
        const char* ext;
        bool result;
    };
    // The path's case is folded but the extension's is not: "a.JPG" matches "jpg", while "b.jpg"
    // does not match "JPG". The match is on the ending, with no dot needed, so "cjpg" counts as
    // well. An empty extension fits anything, and a path shorter than the extension, such as "pg",
    // does not match.
    const Case cases[] = {
        {"/d/a.JPG", "jpg", true}, {"/d/b.jpg", "jpg", true},   {"/d/cjpg", "jpg", true},  {"/d/d.jpeg", "jpg", false},
        {"/d/b.jpg", "JPG", false}, {"/d/x", "", true},         {"pg", "jpg", false},      {"/写真/猫.JPG", "jpg", true},
    };
    for (const Case& c : cases) EXPECT_EQ(HasExtension(c.path, c.ext), c.result) << c.path << " " << c.ext;
}

class FolderWalk : public ::testing::Test {
protected:
    void SetUp() override {
        // Nine files: five at the top and four below sub, two of those in sub/deeper. The counts
        // 9, 5 and 4 in the tests below come from this list, so adding a file here changes them.
        for (const char* f : {"a.JPG", "b.jpg", "cjpg", "d.jpeg", "notes.txt", "sub/e.jpg", "sub/f.txt",
                              "sub/deeper/g.jpg", "sub/deeper/h.TXT"}) {
            const std::string p = dir.File(f);
            std::filesystem::create_directories(std::filesystem::path(p).parent_path());
            test::WriteFile(p, {1});
        }
    }
    TempDir dir;
};

TEST_F(FolderWalk, ThreeModes) {
    std::vector<std::string> list;
    // Without recursion, "jpg" takes a.JPG, b.jpg and cjpg from the top folder, hence 3; d.jpeg
    // ends differently and sub is not entered.
    EXPECT_EQ(CollectFilesWithExtension(list, dir.Path(), "jpg", 0), 3);
    EXPECT_EQ(Names(list, dir.Path()), (std::set<std::string>{"a.JPG", "b.jpg", "cjpg"}));
    list.clear();
    CollectFilesWithExtension(list, dir.Path(), "JPG", 1);
    EXPECT_TRUE(list.empty()) << "an upper-case extension never matches";
    list.clear();
    CollectFilesWithoutExtension(list, dir.Path(), "txt", 1);
    // Extensions are compared without regard to the file's case here too, so h.TXT goes out along
    // with notes.txt and f.txt, leaving six of the nine.
    EXPECT_EQ(Names(list, dir.Path()), (std::set<std::string>{"a.JPG", "b.jpg", "cjpg", "d.jpeg", "sub/e.jpg",
                                                               "sub/deeper/g.jpg"}));
    list.clear();
    EXPECT_EQ(CollectFiles(list, dir.Path(), 1), 9);
    list.clear();
    EXPECT_EQ(CollectFilesWithExtension(list, dir.Path(), "", 0), 5) << "an empty extension matches every file";
    list.clear();
    // The reverse of the empty extension above: as it matches each file, asking for files without
    // it gives none. The list stays empty, which the next count of 5 relies on.
    EXPECT_EQ(CollectFilesWithoutExtension(list, dir.Path(), "", 1), 0);
    EXPECT_EQ(CollectFiles(list, dir.Path(), 2), 5) << "recurse must be exactly 1";
    const std::size_t before = list.size();
    // These functions return the size of the list after the walk, not the number of files added: a
    // missing folder adds nothing and still gives 5. FileCollector::AddFolder differs, returning
    // only what it added.
    EXPECT_EQ(CollectFiles(list, dir.File("gone"), 1), static_cast<int>(before));
    // A filter mode of 7 takes no file, so the list stays at its five entries.
    EXPECT_EQ(CollectByFilter(list, dir.Path(), 0, ExtensionFilter{7, "", ""}), static_cast<int>(before));
}

TEST_F(FolderWalk, PreOrderAndOneSeparator) {
    std::vector<std::string> list;
    CollectFiles(list, dir.Path() + "/", 1);
    for (const auto& p : list) EXPECT_EQ(p.find("//"), std::string::npos) << p;
    // A subfolder's files stand together, at the subfolder's place.
    auto pos = [&](const std::string& name) {
        return std::find(list.begin(), list.end(), dir.Path() + "/" + name) - list.begin();
    };
    const auto e = pos("sub/e.jpg"), f = pos("sub/f.txt"), g = pos("sub/deeper/g.jpg"), h = pos("sub/deeper/h.TXT");
    EXPECT_EQ(std::abs(g - h), 1);
    // Four distinct positions whose largest and smallest differ by at most 3 must be adjacent, so
    // no file from the top folder stands among those of sub. The order within the group depends on
    // the directory and is left open.
    EXPECT_LE(std::max({e, f, g, h}) - std::min({e, f, g, h}), 3);
    // Walking twice adds nothing: the files are in the list already.
    const std::vector<std::string> once = list;
    EXPECT_EQ(CollectFiles(list, dir.Path(), 1), static_cast<int>(once.size()));
    EXPECT_EQ(list, once);
}

TEST_F(FolderWalk, DirectoryLinkIntoItsOwnParentEndsTheDescent) {
    // "sub/up" leads back to the folder walked and "sub/deeper/loop" back to sub, so following
    // links by path alone would never end. Entering a folder once, by whichever path, leaves the
    // nine files.
    ASSERT_EQ(::symlink("..", dir.File("sub/up").c_str()), 0);
    ASSERT_EQ(::symlink(dir.File("sub").c_str(), dir.File("sub/deeper/loop").c_str()), 0);
    std::vector<std::string> list;
    CollectFiles(list, dir.Path(), 1);
    EXPECT_EQ(list.size(), 9u);
}

TEST_F(FolderWalk, KeepsTheDirectorysOwnOrder) {
    for (int i = 0; i < 40; ++i) test::WriteFile(dir.File("sub/deeper/n" + std::to_string(i) + ".jpg"), {1});
    for (int i = 0; i < 40; ++i) test::WriteFile(dir.File("m" + std::to_string(i) + ".jpg"), {1});
    std::vector<std::string> expected;
    test::ListingOrder(dir.Path(), expected);
    std::vector<std::string> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    // If the directory itself lists names sorted, a walk that sorted them would pass as well, so
    // the test could show nothing and is skipped. The 80 added files make such a coincidence
    // unlikely on a file system that does not sort.
    if (sorted == expected) GTEST_SKIP() << "this file system lists names sorted";
    std::vector<std::string> list;
    CollectFiles(list, dir.Path(), 1);
    EXPECT_EQ(list, expected);
}

// Several folders into one list: each file once, where it was first met.
TEST_F(FolderWalk, OverlappingFoldersListEachFileOnce) {
    ASSERT_EQ(::symlink(dir.Path().c_str(), dir.File("self").c_str()), 0);  // a link to the walk's own start
    const std::string root = dir.Path(), sub = dir.File("sub");
    std::vector<std::string> all;
    CollectFiles(all, root, 1);
    // The link "self" leads back to the root already being walked, so it adds nothing to the nine
    // files.
    ASSERT_EQ(all.size(), 9u);
    std::vector<std::string> subOnly;
    CollectFiles(subOnly, sub, 1);

    struct Case {
        const char* what;
        // Each folder comes with its recurse value, and counts holds, at the same index, how many
        // new files that folder must add when one collector takes them in turn.
        std::vector<std::pair<std::string, int>> folders;
        std::vector<int> counts;
    };
    // A folder first walked without its subfolders must not count as finished: the last case finds
    // 5 files at the top, then still goes down for the other 4. In the second case sub gives its 4
    // first, so the root adds only the 5 left at its top.
    const Case cases[] = {
        {"folder, then its subfolder", {{root, 1}, {sub, 1}}, {9, 0}},
        {"subfolder, then its folder", {{sub, 1}, {root, 1}}, {4, 5}},
        {"the same folder twice", {{root, 1}, {root, 1}}, {9, 0}},
        {"by another path", {{root, 1}, {root + "/", 1}, {sub + "/..", 1}, {dir.File("self"), 1}}, {9, 0, 0, 0}},
        {"without, then with subfolders", {{root, 0}, {root, 1}}, {5, 4}},
    };
    for (const Case& c : cases) {
        // One collector serves all folders of a case, since it is what remembers the files met; a
        // new one for each case keeps the cases apart.
        FileCollector collector;
        std::vector<std::string> list;
        std::vector<int> counts;
        for (const auto& [folder, recurse] : c.folders) {
            WalkOptions options;
            options.filter.mode = FilterAll;
            options.recurse = recurse;
            counts.push_back(collector.AddFolder(list, folder, options));
        }
        EXPECT_EQ(counts, c.counts) << c.what;
        EXPECT_EQ(std::set<std::string>(list.begin(), list.end()).size(), list.size()) << c.what;
        // When sub comes first, its files must open the list in the order of a walk of sub alone.
        // When a full walk of the root comes first, the later folders must leave its list
        // unchanged. The last case starts without recursion and is checked by counts and
        // uniqueness only.
        if (c.folders[0].first == sub) {
            EXPECT_TRUE(std::equal(subOnly.begin(), subOnly.end(), list.begin())) << c.what;
        } else if (c.folders[0].second == 1) {
            EXPECT_EQ(list, all) << c.what;
        }
    }
}

TEST_F(FolderWalk, LinksToOneFileListItOnce) {
    TempDir links;
    test::WriteFile(links.File("a.jpg"), {1});
    ASSERT_EQ(::link(links.File("a.jpg").c_str(), links.File("hard.jpg").c_str()), 0);
    ASSERT_EQ(::symlink("a.jpg", links.File("soft.jpg").c_str()), 0);
    ASSERT_EQ(::symlink(dir.File("b.jpg").c_str(), links.File("other.jpg").c_str()), 0);
    const std::vector<std::string> order = test::ReaddirOrder(links.Path());
    // a.jpg, hard.jpg and soft.jpg are one file, and whichever the directory lists first is the
    // name to expect. other.jpg leads to a different file, so it is passed over here; together
    // they make the 2 files counted below.
    const std::string first = *std::find_if(order.begin(), order.end(), [](const std::string& n) { return n != "other.jpg"; });

    std::vector<std::string> list;
    EXPECT_EQ(CollectFiles(list, links.Path(), 0), 2);
    EXPECT_NE(std::find(list.begin(), list.end(), links.File(first)), list.end()) << "the first name met is kept";
    // The link's target in its own folder is the file listed already.
    FileCollector collector;
    std::vector<std::string> two;
    WalkOptions options;
    // The options are left at their defaults, which take jpg files and do not enter subfolders, as
    // the count of the second folder shows.
    collector.AddFolder(two, links.Path(), options);
    EXPECT_EQ(collector.AddFolder(two, dir.Path(), options), 2) << "a.JPG and cjpg; b.jpg came through other.jpg";
}

TEST_F(FolderWalk, AClaimedFileIsNeverListed) {
    ASSERT_EQ(::link(dir.File("b.jpg").c_str(), dir.File("sub/copy.jpg").c_str()), 0);
    FileCollector collector;
    EXPECT_TRUE(collector.Claim(dir.File("b.jpg")));
    // The path is spelled differently but leads to the same file, so a claim goes by the file's
    // identity and not by its text.
    EXPECT_FALSE(collector.Claim(dir.File("sub/../b.jpg")));
    EXPECT_TRUE(collector.Claim(dir.File("gone.jpg"))) << "a file that cannot be examined is not a repeat";
    std::vector<std::string> list;
    WalkOptions options;
    options.recurse = 1;
    collector.AddFolder(list, dir.Path(), options);
    // Both names of the claimed file are absent, b.jpg as well as its hard link sub/copy.jpg,
    // though only the first was claimed by name.
    EXPECT_EQ(Names(list, dir.Path()), (std::set<std::string>{"a.JPG", "cjpg", "sub/e.jpg", "sub/deeper/g.jpg"}));
    // Reset forgets the claims and the files met, so the same walk now lists b.jpg's file under
    // one of its two names: a.JPG, cjpg, e.jpg, g.jpg and that one make 5.
    collector.Reset();
    list.clear();
    collector.AddFolder(list, dir.Path(), options);
    EXPECT_EQ(list.size(), 5u) << "b.jpg and its hard link are one file";
}

// A FIFO, a socket, a device, a dangling link and a link loop that the filter
// would take are passed over without being opened; a link to a folder under a
// file name is a folder.
TEST_F(FolderWalk, OnlyRegularFilesAreListed) {
    ASSERT_EQ(::mkfifo(dir.File("pipe.jpg").c_str(), 0644), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", dir.File("sock.jpg").c_str());
    // bind creates the socket's file, and closing the descriptor does not remove it, so the walk
    // finds sock.jpg in the folder.
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    ::close(sock);
    ASSERT_EQ(::symlink("/dev/null", dir.File("null.jpg").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", dir.File("dangling.jpg").c_str()), 0);
    ASSERT_EQ(::symlink("loop.jpg", dir.File("loop.jpg").c_str()), 0);
    ASSERT_EQ(::symlink("sub/deeper", dir.File("folder.jpg").c_str()), 0);
    ASSERT_EQ(::mkfifo(dir.File("pipe.txt").c_str(), 0644), 0);  // refused by name: not reported

    FileCollector collector;
    std::vector<std::string> list;
    WalkOptions options;
    options.recurse = 1;
    collector.AddFolder(list, dir.Path(), options);
    // g.jpg is listed once, through the link or not, whichever comes first.
    std::set<std::string> names = Names(list, dir.Path());
    // erase returns how many entries it removed, so the sum is 1 when g.jpg was listed under
    // exactly one of its two paths. It also takes that name out, leaving a set that does not
    // depend on directory order.
    EXPECT_EQ(names.erase("sub/deeper/g.jpg") + names.erase("folder.jpg/g.jpg"), 1u);
    EXPECT_EQ(names, (std::set<std::string>{"a.JPG", "b.jpg", "cjpg", "sub/e.jpg"}));
    // A reference into the collector's report, not a copy: the check at the end of the test sees
    // it grow after the second walk.
    const auto& skipped = collector.Report().skippedEntries;
    EXPECT_EQ(Names(skipped, dir.Path()),
              (std::set<std::string>{"pipe.jpg", "sock.jpg", "null.jpg", "dangling.jpg", "loop.jpg"}));
    EXPECT_EQ(skipped.size(), 5u);
    EXPECT_TRUE(collector.Report().unreadableFolders.empty());
    // Reached again by another path: nothing new to list or to report, but
    // for the links that lead nowhere, which have no identity.
    EXPECT_EQ(collector.AddFolder(list, dir.File("sub/.."), options), 0);
    // The FIFO, the socket and the device were recognised as already reported. dangling.jpg and
    // loop.jpg cannot be followed to a file, so they are reported again: 5 + 2 = 7.
    EXPECT_EQ(skipped.size(), 7u);
}

// A link to a folder is entered whatever its name: the filter judges files.
TEST_F(FolderWalk, AFolderLinkWhoseNameTheFilterRefusesIsEntered) {
    TempDir outside;
    test::WriteFile(outside.File("x.jpg"), {1});
    ASSERT_EQ(::symlink(outside.Path().c_str(), dir.File("elsewhere").c_str()), 0);
    std::vector<std::string> list;
    CollectFilesWithExtension(list, dir.Path(), "jpg", 1);
    EXPECT_EQ(Names(list, dir.Path()).count("elsewhere/x.jpg"), 1u);
}

// A folder large enough to be examined on several threads lists exactly what
// one thread lists, in the same order: of hard links the first met wins.
TEST(FolderWalkThreads, ALargeFolderIsListedAsByOneThread) {
    TempDir dir;
    for (int k = 0; k < 3000; ++k) {
        const std::string name = dir.File("f" + std::to_string(k) + (k % 3 == 0 ? ".txt" : ".jpg"));
        // The rare kinds are spread through the folder, so that threads sharing the work would
        // meet them in different places. f1.jpg is written at k = 1, before the first hard link to
        // it at k = 7.
        if (k % 50 == 7) {
            ASSERT_EQ(::link(dir.File("f1.jpg").c_str(), name.c_str()), 0);
        } else if (k % 100 == 11) {
            ASSERT_EQ(::mkfifo(name.c_str(), 0644), 0);
        } else if (k % 100 == 13) {
            ASSERT_EQ(::symlink("nowhere", name.c_str()), 0);
        } else {
            test::WriteFile(name, {static_cast<std::uint8_t>(k)});
        }
    }
    ::mkdir(dir.File("sub").c_str(), 0755);
    test::WriteFile(dir.File("sub/g.jpg"), {1});
    auto walk = [&](int threads) {
        FileCollector collector;
        std::vector<std::string> list;
        WalkOptions options;
        options.recurse = 1;
        options.threads = threads;
        collector.AddFolder(list, dir.Path(), options);
        // Both the list and the skipped entries are returned as ordered vectors, so comparing two
        // walks compares their order too.
        return std::make_pair(list, collector.Report().skippedEntries);
    };
    const auto one = walk(1);
    // Of 3000 names 2000 end in .jpg. Taking off 40 FIFOs and dangling links and 40 extra names of
    // f1.jpg, and adding sub/g.jpg, leaves 1921.
    EXPECT_GT(one.first.size(), 1800u);
    EXPECT_EQ(one.second.size(), 40u);  // the FIFOs and dangling links with the .jpg name
    EXPECT_EQ(walk(4), one);
    EXPECT_EQ(walk(0), one);
}

// Each level links twice to the next: 2^25 ways down to one file.
TEST(FolderWalkLinks, ADagOfFolderLinksListsTheFileOnce) {
    TempDir dir;
    const int levels = 25;
    for (int i = 0; i <= levels; ++i) ASSERT_EQ(::mkdir(dir.File("L" + std::to_string(i)).c_str(), 0755), 0);
    for (int i = 0; i < levels; ++i)
        for (const char* name : {"a", "b"})
            ASSERT_EQ(::symlink(dir.File("L" + std::to_string(i + 1)).c_str(),
                                dir.File("L" + std::to_string(i) + "/" + name).c_str()),
                      0);
    test::WriteFile(dir.File("L" + std::to_string(levels) + "/photo.jpg"), {1});
    std::vector<std::string> list;
    // A walk that enters each folder once reads 26 folders. One that followed each path would go
    // down 33,554,432 ways and not end in reasonable time, even if it listed the photo once.
    EXPECT_EQ(CollectFiles(list, dir.File("L0"), 1), 1);
}

// Builds name/name/... depth levels down from folder fd, each level with a
// file and a leaf folder holding another; returns the paths of the files.
std::set<std::string> MakeDeepTree(int fd, const std::string& top, const std::string& name, int depth) {
    std::set<std::string> files;
    std::string path = top;
    // The loop closes each level's descriptor as it goes down. Starting from a duplicate leaves
    // the caller's own open, which the deep tree's test needs later to empty the folder.
    fd = ::dup(fd);
    for (int level = 0; level <= depth; ++level) {
        ::close(::openat(fd, "f.jpg", O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
        ::mkdirat(fd, "e", 0755);
        const int leaf = ::openat(fd, "e", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(::openat(leaf, "leaf.jpg", O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
        ::close(leaf);
        files.insert(path + "/f.jpg");
        files.insert(path + "/e/leaf.jpg");
        // The deepest level gets its two files but no further folder.
        if (level == depth) break;
        ::mkdirat(fd, name.c_str(), 0755);
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
        path += "/" + name;
    }
    ::close(fd);
    return files;
}

// Removes everything in the folder open at fd, by descriptor, for trees whose
// paths are too long to name.
void EmptyFolderAt(int fd) {
    // closedir closes the descriptor given to fdopendir, so the stream gets a duplicate and fd
    // stays usable for the removals below. The names are gathered and the stream closed before
    // anything is removed, so the listing is not changed while being read.
    DIR* d = ::fdopendir(::dup(fd));
    std::vector<std::string> names;
    while (const dirent* e = d ? ::readdir(d) : nullptr)
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    if (d) ::closedir(d);
    for (const std::string& name : names) {
        // Opening succeeds only for a real folder. O_NOFOLLOW makes it fail on a link to a folder,
        // so the link is removed and what it leads to is left alone.
        const int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) {
            ::unlinkat(fd, name.c_str(), 0);
            continue;
        }
        // A folder can be removed only when empty, so its contents go first.
        EmptyFolderAt(child);
        ::close(child);
        ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
    }
}

int OpenDescriptors() {
    int n = 0;
    // The iterator has a descriptor of its own open while it reads, and that one is counted as
    // well.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) n += entry.path().empty() ? 0 : 1;
    return n;
}

// Paths longer than PATH_MAX, and more levels than descriptors the process may
// hold: every file is listed, in the usual order.
TEST(FolderWalkDeep, ListsEveryFileOfATreeDeeperThanPathsAndDescriptorsGo) {
    TempDir dir;
    const int depth = 300;
    const std::string name(20, 'd');
    const int top = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(top, 0);
    const std::set<std::string> files = MakeDeepTree(top, dir.Path(), name, depth);
    // 300 levels of 21 bytes, a name and its slash, come to 6300 bytes, past the 4096 of PATH_MAX
    // on Linux. The check stops the test if the tree would not be deep enough to show anything.
    ASSERT_GT(dir.Path().size() + depth * (name.size() + 1), static_cast<std::size_t>(PATH_MAX));

    std::vector<std::string> list;
    FileCollector collector;
    {
        rlimit old{};
        ::getrlimit(RLIMIT_NOFILE, &old);
        rlimit low = old;
        // Leaves the walk about 32 descriptors for 300 levels, so holding one open per level would
        // fail. Only the soft limit is lowered, which lets the process raise it again afterwards.
        low.rlim_cur = static_cast<rlim_t>(OpenDescriptors() + 32);
        ASSERT_LT(low.rlim_cur, static_cast<rlim_t>(depth));
        ::setrlimit(RLIMIT_NOFILE, &low);
        WalkOptions options;
        options.filter.mode = FilterAll;
        options.recurse = 1;
        collector.AddFolder(list, dir.Path(), options);
        ::setrlimit(RLIMIT_NOFILE, &old);
    }
    EXPECT_EQ(std::set<std::string>(list.begin(), list.end()), files);
    // The sets being equal says nothing of repeats; the equal size shows that no path stands in
    // the list twice.
    EXPECT_EQ(list.size(), files.size());
    EXPECT_TRUE(collector.Report().unreadableFolders.empty());
    // Depth first: the files below each level stand together.
    std::string prefix = dir.Path() + "/";
    // prefix is the folder at this level, and first and last bound the entries below it. If they
    // stand together, the span equals their count: at level 0 it covers all 602, at level 300 just
    // 2.
    for (int level = 0; level <= depth; ++level, prefix += name + "/") {
        std::size_t first = list.size(), last = 0, count = 0;
        for (std::size_t k = 0; k < list.size(); ++k)
            if (list[k].compare(0, prefix.size(), prefix) == 0) first = std::min(first, k), last = k, ++count;
        ASSERT_EQ(last - first + 1, count) << "level " << level;
    }
    // This comes after the old descriptor limit is back, since emptying the tree keeps a
    // descriptor open per level.
    EmptyFolderAt(top);
    ::close(top);
}

// Walks root as a user the permissions hold for (root reads every folder);
// the exit status says whether only closed/ was unreadable.
[[noreturn]] void WalkAsUser(const std::string& root) {
    // The group is changed before the user, because after giving up root the process may no longer
    // change its group. Exit status 3 marks a failure to switch, apart from 1 for a wrong result.
    // Run by an ordinary user, the walk keeps that user.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(3);
    FileCollector collector;
    std::vector<std::string> list;
    WalkOptions options;
    options.recurse = 1;
    collector.AddFolder(list, root, options);
    collector.AddFolder(list, root + "/open/..", options);  // the same folders again: named once
    const auto& unreadable = collector.Report().unreadableFolders;
    for (const auto& p : list) std::fprintf(stderr, "listed %s\n", p.c_str());
    for (const auto& p : unreadable) std::fprintf(stderr, "unreadable %s\n", p.c_str());
    const bool ok = Names(list, root) == std::set<std::string>{"a.jpg", "open/b.jpg"} &&
                    unreadable == std::vector<std::string>{root + "/closed"};
    // _Exit ends the process without running destructors or exit handlers, so the child does none
    // of the test process's cleaning up.
    std::_Exit(ok ? 0 : 1);
}

TEST(FolderWalkReport, AFolderThatCannotBeReadIsNamed) {
    TempDir dir;
    for (const char* f : {"a.jpg", "open/b.jpg", "closed/c.jpg"}) {
        std::filesystem::create_directories(std::filesystem::path(dir.File(f)).parent_path());
        test::WriteFile(dir.File(f), {1});
    }
    ::chmod(dir.Path().c_str(), 0755);
    ::chmod(dir.File("closed").c_str(), 0);
    // The walk runs in a child process, so changing the user there leaves the test itself as it
    // was. The folder was closed only after c.jpg had been written into it, and is opened again
    // afterwards so that its contents can be removed.
    EXPECT_EXIT(WalkAsUser(dir.Path()), ::testing::ExitedWithCode(0), "");
    ::chmod(dir.File("closed").c_str(), 0755);
}

// Walks folder, or root when folder is empty, and names the files relative to root; folder must
// therefore be root or lie below it. A new collector for each call means no earlier walk hides a
// file.
std::set<std::string> WalkNames(const std::string& root, const WalkOptions& options, const std::string& folder = "") {
    FileCollector collector;
    std::vector<std::string> list;
    collector.AddFolder(list, folder.empty() ? root : folder, options);
    return Names(list, root);
}

TEST_F(FolderWalk, ExclusionsMatchTheWholePathOrTheName) {
    struct Case {
        std::vector<std::string> globs;
        std::set<std::string> expected;
    };
    const std::string root = dir.Path();
    const std::vector<Case> cases = {
        {{"*.txt"}, {"a.JPG", "b.jpg", "cjpg", "d.jpeg", "sub/e.jpg", "sub/deeper/g.jpg", "sub/deeper/h.TXT"}},
        {{"sub"}, {"a.JPG", "b.jpg", "cjpg", "d.jpeg", "notes.txt"}},
        {{root + "/sub/deeper/*", "?jpg"}, {"a.JPG", "b.jpg", "d.jpeg", "notes.txt", "sub/e.jpg", "sub/f.txt"}},
        {{"*/sub/e.jpg", "*.[jJ][pP]*"}, {"cjpg", "notes.txt", "sub/f.txt", "sub/deeper/h.TXT"}},
    };
    for (const Case& c : cases) {
        WalkOptions options{ExtensionFilter{FilterAll, "", ""}, 1};
        options.excludes = c.globs;
        EXPECT_EQ(WalkNames(root, options), c.expected) << c.globs.front();
    }
    // The folder walked is not itself left out.
    WalkOptions options{ExtensionFilter{FilterAll, "", ""}, 1};
    options.excludes = {"sub"};
    EXPECT_EQ(WalkNames(root, options, dir.File("sub")), (std::set<std::string>{"sub/e.jpg", "sub/f.txt", "sub/deeper/g.jpg", "sub/deeper/h.TXT"}));
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        // The old value is copied before setenv, which may invalidate the pointer that getenv
        // returned. m_had tells a variable that was unset from one set to an empty value, so the
        // destructor can restore either state.
        if (const char* old = std::getenv(name)) m_old = old, m_had = true;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (m_had) ::setenv(m_name, m_old.c_str(), 1);
        else ::unsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

TEST(FolderWalkSystemFolders, TrashAndThumbnailsOfAHomeFolderAreNotEntered) {
    TempDir dir;
    const std::string home = dir.File("home");
    const std::string uid = std::to_string(::getuid());
    // The XDG folders, a .Trash-UID that is not at the top of a mount, and the user's pictures.
    for (const std::string& f : std::vector<std::string>{".local/share/Trash/files/a.jpg", ".local/share/Trash/info/a.jpg.trashinfo",
                                ".cache/thumbnails/normal/b.jpg", ".cache/other/c.jpg", ".Trash-" + uid + "/files/d.jpg",
                                "pics/e.jpg"}) {
        const std::string p = home + "/" + f;
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        test::WriteFile(p, {1});
    }
    // The trash reached by a link too.
    ASSERT_EQ(::symlink((home + "/.local/share/Trash").c_str(), (home + "/pics/trash").c_str()), 0);
    ScopedEnv data("XDG_DATA_HOME", home + "/.local/share");
    // The slash at the end is deliberate test input: the thumbnails folder below must still be
    // recognised.
    ScopedEnv cache("XDG_CACHE_HOME", home + "/.cache/");

    WalkOptions options{ExtensionFilter{FilterAll, "", ""}, 1};
    const std::set<std::string> everything = WalkNames(dir.Path(), options);
    // Only the number is checked, since the trash files may be listed directly or through
    // pics/trash, whichever the walk meets first; either way each is listed once.
    EXPECT_EQ(everything.size(), 6u) << "off by default";
    options.skipTrashAndThumbnails = true;
    EXPECT_EQ(WalkNames(dir.Path(), options),
              (std::set<std::string>{"home/.cache/other/c.jpg", "home/.Trash-" + uid + "/files/d.jpg", "home/pics/e.jpg"}));
    // A trash folder registered itself is walked as given.
    EXPECT_EQ(WalkNames(dir.Path(), options, home + "/.local/share/Trash").size(), 2u);
}

// The trash folders at the top of a mount, on the tmpfs at /dev/shm; a
// .Trash-UID below the top is an ordinary folder.
TEST(FolderWalkSystemFolders, TrashFoldersAtTheTopOfAMountAreNotEntered) {
    const std::string top = "/dev/shm";
    struct stat st {}, up {};
    // A device number different from that of /dev shows that /dev/shm is a mount of its own.
    // Without that, or without write access, the test is skipped.
    if (::stat(top.c_str(), &st) != 0 || ::stat("/dev", &up) != 0 || st.st_dev == up.st_dev || ::access(top.c_str(), W_OK) != 0)
        GTEST_SKIP() << top << " is not a writable mount";
    // Only this test's files carry this extension.
    const std::string ext = ".walk-test-" + std::to_string(::getpid());
    const std::string uid = std::to_string(::getuid());
    const std::string mine = top + "/tessara" + ext;
    std::vector<std::string> made;  // removed at the end, deepest first
    auto makeFolder = [&](const std::string& path) {
        // Only a folder made here is recorded; one that existed already, such as the user's real
        // trash, is not removed at the end.
        if (::mkdir(path.c_str(), 0700) == 0) made.push_back(path);
    };
    auto makeFile = [&](const std::string& path) {
        test::WriteFile(path, {1});
        made.push_back(path);
    };
    for (const std::string& trash : {top + "/.Trash-" + uid, top + "/.Trash"}) {
        makeFolder(trash);
        makeFolder(trash + "/files");
        makeFile(trash + "/files/a" + ext);
    }
    makeFolder(mine);
    makeFolder(mine + "/.Trash-" + uid);
    makeFile(mine + "/.Trash-" + uid + "/b" + ext);
    makeFile(mine + "/c" + ext);

    WalkOptions options;
    options.filter = ExtensionFilter{FilterByExtension, ext, ""};
    options.recurse = 1;
    // Captures options by reference, so the second call sees skipTrashAndThumbnails switched on.
    // Each call has its own collector and starts with no files met.
    auto walk = [&] {
        FileCollector collector;
        std::vector<std::string> list;
        collector.AddFolder(list, top, options);
        return std::set<std::string>(list.begin(), list.end());
    };
    const std::set<std::string> all = walk();
    options.skipTrashAndThumbnails = true;
    const std::set<std::string> skipping = walk();
    // remove deletes a folder only when it is empty, so files and inner folders go before what
    // holds them. This precedes the checks, so a failed one leaves nothing behind in the shared
    // mount.
    for (auto it = made.rbegin(); it != made.rend(); ++it) ::remove(it->c_str());

    // The two files in the trash folders at the top, then b in the lower .Trash-UID and c beside
    // it; the skipping walk keeps the last two.
    EXPECT_EQ(all.size(), 4u);
    EXPECT_EQ(skipping, (std::set<std::string>{mine + "/.Trash-" + uid + "/b" + ext, mine + "/c" + ext}));
}

TEST(StripSuffixLength, CutsBytes) {
    EXPECT_EQ(StripSuffixLength("/a/b/c.jpg", "c.jpg"), "/a/b/");
    // A suffix longer than the text, 3 bytes against 2, leaves the text whole.
    EXPECT_EQ(StripSuffixLength("ab", "abc"), "ab");
}

}  // namespace
}  // namespace tessara
