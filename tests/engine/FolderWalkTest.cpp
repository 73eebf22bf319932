#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "shell/FolderWalk.h"
#include "shell/StringUtil.h"
#include "tests/engine/TestImages.h"

namespace tessara {
namespace {

using test::TempDir;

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
    const Case cases[] = {
        {"/d/a.JPG", "jpg", true}, {"/d/b.jpg", "jpg", true},   {"/d/cjpg", "jpg", true},  {"/d/d.jpeg", "jpg", false},
        {"/d/b.jpg", "JPG", false}, {"/d/x", "", true},         {"pg", "jpg", false},      {"/写真/猫.JPG", "jpg", true},
    };
    for (const Case& c : cases) EXPECT_EQ(HasExtension(c.path, c.ext), c.result) << c.path << " " << c.ext;
}

class FolderWalk : public ::testing::Test {
protected:
    void SetUp() override {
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
    EXPECT_EQ(CollectFilesWithExtension(list, dir.Path(), "jpg", 0), 3);
    EXPECT_EQ(Names(list, dir.Path()), (std::set<std::string>{"a.JPG", "b.jpg", "cjpg"}));
    list.clear();
    CollectFilesWithExtension(list, dir.Path(), "JPG", 1);
    EXPECT_TRUE(list.empty()) << "an upper-case extension never matches";
    list.clear();
    CollectFilesWithoutExtension(list, dir.Path(), "txt", 1);
    EXPECT_EQ(Names(list, dir.Path()), (std::set<std::string>{"a.JPG", "b.jpg", "cjpg", "d.jpeg", "sub/e.jpg",
                                                               "sub/deeper/g.jpg"}));
    list.clear();
    EXPECT_EQ(CollectFiles(list, dir.Path(), 1), 9);
    list.clear();
    EXPECT_EQ(CollectFilesWithExtension(list, dir.Path(), "", 0), 5) << "an empty extension matches every file";
    list.clear();
    EXPECT_EQ(CollectFilesWithoutExtension(list, dir.Path(), "", 1), 0);
    EXPECT_EQ(CollectFiles(list, dir.Path(), 2), 5) << "recurse must be exactly 1";
    const std::size_t before = list.size();
    EXPECT_EQ(CollectFiles(list, dir.File("gone"), 1), static_cast<int>(before));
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
    EXPECT_LE(std::max({e, f, g, h}) - std::min({e, f, g, h}), 3);
    // Walking twice lists everything twice.
    const std::size_t once = list.size();
    CollectFiles(list, dir.Path(), 1);
    EXPECT_EQ(list.size(), 2 * once);
}

TEST_F(FolderWalk, DirectoryLinkIntoItsOwnParentEndsTheDescent) {
    ASSERT_EQ(::symlink("..", dir.File("sub/up").c_str()), 0);
    ASSERT_EQ(::symlink(dir.File("sub").c_str(), dir.File("sub/deeper/loop").c_str()), 0);
    std::vector<std::string> list;
    CollectFiles(list, dir.Path(), 1);
    EXPECT_EQ(list.size(), 9u);
}

TEST(StripSuffixLength, CutsBytes) {
    EXPECT_EQ(StripSuffixLength("/a/b/c.jpg", "c.jpg"), "/a/b/");
    EXPECT_EQ(StripSuffixLength("ab", "abc"), "ab");
}

}  // namespace
}  // namespace tessara
