// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/Paths.h"
#include "shell/Favourites.h"
#include "shell/StringUtil.h"
#include "shell/WindowRect.h"
#include "tests/support/TempDir.h"

using namespace tessara;

namespace {

using test::TempDir;

// Checks the helpers for comma splitting, decimal numbers, window rectangles, the favourites list
// and paths against fixed tables and real files. The parsing tests are plain tables of input and
// expected output. Tests that write files work inside a TempDir, and those that depend on the
// environment declare a ScopedEnv after it, so the variable is restored before the TempDir object
// goes away. ReadAll compares files as raw bytes, so the "\r\n" line ends count, and it returns an
// empty string for a file that cannot be opened.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // Remembers the old value first, then overwrites it.
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        // The comma operator puts both assignments under the if. The value is copied because a
        // later setenv may change the storage that getenv points into.
        if (const char* old = std::getenv(name)) m_old = old, m_had = true;
        ::setenv(name, value.c_str(), 1);
    }
    // A variable that did not exist is removed again rather than set to an empty text, since
    // getenv tells these two states apart.
    ~ScopedEnv() {
        if (m_had)
            ::setenv(m_name, m_old.c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    // Holds the caller's pointer, not a copy, so the name must outlive the object; the string
    // literals used here do.
    const char* m_name;
    std::string m_old;
    // Kept apart from m_old because a variable can exist with an empty value.
    bool m_had = false;
};

}  // namespace

TEST(SplitAtComma, Cases) {
    struct Case {
        const char* text;
        bool split;
        const char* head;
        const char* rest;
    };
    // The first comma decides: "a,b,c" gives "a" and "b,c". A comma at either end still counts as
    // a split and leaves that side empty. In UTF-8 no byte of a multi-byte character equals a
    // comma, so the Japanese path splits at its real comma.
    const Case cases[] = {
        {"", false, "", ""},
        {"no comma", false, "", ""},
        {",rest", true, "", "rest"},
        {"head,", true, "head", ""},
        {"a,b,c", true, "a", "b,c"},
        {"/写真/ﾌｫﾙﾀﾞ/,1", true, "/写真/ﾌｫﾙﾀﾞ/", "1"},
    };
    for (const Case& c : cases) {
        std::string head = "", rest = "";
        EXPECT_EQ(SplitAtComma(c.text, head, rest), c.split) << c.text;
        EXPECT_EQ(head, c.head) << c.text;
        EXPECT_EQ(rest, c.rest) << c.text;
    }
    // Input and head are the same string here, so the rest has to be taken before head is
    // overwritten; otherwise "y" would be lost.
    std::string self = "x,y";
    std::string rest;
    ASSERT_TRUE(SplitAtComma(self, self, rest));
    EXPECT_EQ(self, "x");
    EXPECT_EQ(rest, "y");
}

// The two parsers treat bad input in opposite ways: ParseDecimal refuses a text that is not wholly
// a number within the range, LeadingDecimal takes what digits it finds in front and clamps to the
// int range.
TEST(Decimal, WholeTextsAndLeadingDigits) {
    // No row expects 4242 as a parsed number, so finding it after a refusal shows that the output
    // was not touched.
    constexpr long long kUnset = 4242;
    struct Whole {
        const char* text;
        long long low, high;
        bool ok;
        long long value;
    };
    // "-0" is refused with a lower bound of 0 yet gives 0 when the range reaches below zero. Near
    // the limits, "9999999999999999999" has as many digits as LLONG_MAX, so counting digits does
    // not detect overflow, and LLONG_MIN has no positive counterpart, so it cannot be built by
    // negating a long long.
    const Whole whole[] = {
        {"0", 0, INT_MAX, true, 0},
        {"100", 0, INT_MAX, true, 100},
        {"000000005", 0, INT_MAX, true, 5},
        {"2147483647", 0, INT_MAX, true, INT_MAX},
        {"2147483648", 0, INT_MAX, false, kUnset},
        {"101", 0, 100, false, kUnset},
        {"-100", -100, 100, true, -100},
        {"-101", -100, 100, false, kUnset},
        {"", 0, INT_MAX, false, kUnset},
        {"-0", 0, INT_MAX, false, kUnset},
        {"-5", 0, INT_MAX, false, kUnset},
        {"+5", 0, INT_MAX, false, kUnset},
        {" 5", 0, INT_MAX, false, kUnset},
        {"5 ", 0, INT_MAX, false, kUnset},
        {"5x", 0, INT_MAX, false, kUnset},
        {"1.5", 0, INT_MAX, false, kUnset},
        {"0x10", 0, INT_MAX, false, kUnset},
        {"99999999999999999999999", 0, INT_MAX, false, kUnset},
        {"-1", LLONG_MIN, LLONG_MAX, true, -1},
        {"-0", LLONG_MIN, LLONG_MAX, true, 0},
        {"-", LLONG_MIN, LLONG_MAX, false, kUnset},
        {"--1", LLONG_MIN, LLONG_MAX, false, kUnset},
        {"-+1", LLONG_MIN, LLONG_MAX, false, kUnset},
        {"1700000000123456789", LLONG_MIN, LLONG_MAX, true, 1700000000123456789LL},
        {"-1000000000000000000", LLONG_MIN, LLONG_MAX, true, -1000000000000000000LL},
        {"9223372036854775807", LLONG_MIN, LLONG_MAX, true, LLONG_MAX},
        {"9223372036854775808", LLONG_MIN, LLONG_MAX, false, kUnset},
        {"9999999999999999999", LLONG_MIN, LLONG_MAX, false, kUnset},
        {"-9223372036854775808", LLONG_MIN, LLONG_MAX, true, LLONG_MIN},
        {"-9223372036854775809", LLONG_MIN, LLONG_MAX, false, kUnset},
    };
    for (const Whole& c : whole) {
        long long value = kUnset;
        EXPECT_EQ(ParseDecimal(c.text, c.low, c.high, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }

    struct Leading {
        const char* text;
        int value;
    };
    // One sign is accepted, so "+-5" gives 0, and leading blanks are not skipped, so " 5" gives 0
    // as well.
    const Leading leading[] = {
        {"", 0},
        {"abc", 0},
        {"12x", 12},
        {"007 8", 7},
        {"+5", 5},
        {"-3,1", -3},
        {"-", 0},
        {"+-5", 0},
        {"-+5", 0},
        {" 5", 0},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"99999999999999999999999", INT_MAX},
        {"-2147483647", -INT_MAX},
        {"-2147483648", INT_MIN},
        {"-99999999999999999999999", INT_MIN},
    };
    for (const Leading& c : leading) EXPECT_EQ(LeadingDecimal(c.text), c.value) << c.text;
}

TEST(WindowRectText, FormatAndParse) {
    // Fields are padded to four characters with the sign included, so -10 becomes "-010". A wider
    // number such as 10000 is not cut and moves the fields behind it to the right.
    EXPECT_EQ(FormatWindowRect(10, 20, 300, 400), "0010 0020 0300 0400");
    EXPECT_EQ(FormatWindowRect(-10, 0, 1920, 1080), "-010 0000 1920 1080");
    EXPECT_EQ(FormatWindowRect(10000, 5, 10600, 500), "10000 0005 10600 0500");

    struct Case {
        const char* text;
        int l, t, r, b;
    };
    // The rows fit reads at offsets 0, 5, 10 and 15. In "99999999999 " the first read clamps to
    // INT_MAX, the second meets six nines, the third one nine and the last lies past the end. An
    // empty text gives the default rectangle, while a short one such as "0010" gives 0 for the
    // missing fields.
    const Case cases[] = {
        {"", 0, 0, 200, 200},
        {"0010 0020 0300 0400", 10, 20, 300, 400},
        {"-010 0020 0300 0400", -10, 20, 300, 400},
        {"+005 -003 0300 0400", 5, -3, 300, 400},
        // Longer than the fixed positions assume: the reads start on blanks.
        {"10000 0005 10600 0500", 10000, 0, 0, 0},
        {"0010", 10, 0, 0, 0},
        {"abcd efgh", 0, 0, 0, 0},
        {"99999999999 ", INT_MAX, 999999, 9, 0},
    };
    for (const Case& c : cases) {
        const WindowRect r = ParseWindowRect(c.text);
        EXPECT_EQ(r.left, c.l) << c.text;
        EXPECT_EQ(r.top, c.t) << c.text;
        EXPECT_EQ(r.right, c.r) << c.text;
        EXPECT_EQ(r.bottom, c.b) << c.text;
    }
}

TEST(Favourites, ParseAndSerialize) {
    // "/a,b/,0" splits at its first comma, and "b/,0" has no leading digits, so the result is "/a"
    // with 0. Blank lines are skipped, a bare "\n" ends a line too, and the last line needs no
    // line end. Blanks before the number are skipped here, although LeadingDecimal itself stops at
    // them.
    const std::vector<CSearchFolder> got = ParseFavourites(
        "/home/u/Pictures/,1\r\n/a,b/,0\r\n/flag/,12x\n/none/,\r\n\r\n\nwithout comma\r\n"
        "/blanks/, \t+3\r\n/signed/,-2\r\n/large/,99999999999\r\n\"/quoted/\", 5\r\n/last/,1");
    const std::vector<CSearchFolder> want{
        {"/home/u/Pictures/", 1}, {"/a", 0},        {"/flag/", 12},          {"/none/", 0},    {"without comma", 0},
        {"/blanks/", 3},          {"/signed/", -2}, {"/large/", INT_MAX},    {"/quoted/", 5}, {"/last/", 1}};
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].path, want[i].path) << i;
        EXPECT_EQ(got[i].subfolders, want[i].subfolders) << i;
    }
    // Writing is stricter than reading: a flag of 7 goes out as 0, while the parser keeps values
    // such as 12 or -2.
    EXPECT_EQ(SerializeFavourites({{"/p/", 1}, {"/q/", 0}, {"/r/", 7}}), "/p/,1\r\n/q/,0\r\n/r/,0\r\n");
    EXPECT_TRUE(ParseFavourites("").empty());

    // A line that only begins with a quote is read as before.
    const std::vector<CSearchFolder> quoted = ParseFavourites("\"open,1\r\n\"a\"b,0\r\n\"x\"\"y\",1\r\n");
    // The first line has no closing quote and the second has text right after it, so both keep
    // their quotes. In the third the doubled quote stands for one, which gives x"y.
    ASSERT_EQ(quoted.size(), 3u);
    EXPECT_EQ(quoted[0].path, "\"open");
    EXPECT_EQ(quoted[0].subfolders, 1);
    EXPECT_EQ(quoted[1].path, "\"a\"b");
    EXPECT_EQ(quoted[2].path, "x\"y");
    EXPECT_EQ(quoted[2].subfolders, 1);
}

// Loading a file that does not exist succeeds, creates it empty and yields an empty list.
TEST(Favourites, FileIsCreatedSavedAndKeptOnFailure) {
    TempDir dir;
    const std::string path = dir.File("shortcut.csv");
    // The old entry shows that a load replaces the list instead of adding to it.
    std::vector<CSearchFolder> favourites{{"stale", 1}};
    ASSERT_TRUE(LoadFavourites(path, favourites));
    EXPECT_TRUE(favourites.empty());
    // The word struct is needed because the function stat hides the type of the same name.
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);

    // The first folder comes twice on purpose: neither saving nor loading merges or sorts entries,
    // so three come back.
    const std::vector<CSearchFolder> list{{"/home/u/写真/", 1}, {"/mnt/x/", 0}, {"/home/u/写真/", 1}};
    ASSERT_TRUE(SaveFavourites(path, list));
    EXPECT_EQ(ReadAll(path), "/home/u/写真/,1\r\n/mnt/x/,0\r\n/home/u/写真/,1\r\n");
    ASSERT_TRUE(LoadFavourites(path, favourites));
    ASSERT_EQ(favourites.size(), 3u);
    EXPECT_EQ(favourites[0].path, "/home/u/写真/");
    EXPECT_EQ(favourites[1].subfolders, 0);

    // Neither readable nor creatable: the list stays as it was.
    EXPECT_FALSE(LoadFavourites(dir.File("no/such/shortcut.csv"), favourites));
    EXPECT_EQ(favourites.size(), 3u);
    EXPECT_FALSE(SaveFavourites(dir.File("no/such/shortcut.csv"), list));
    EXPECT_EQ(ReadAll(path), "/home/u/写真/,1\r\n/mnt/x/,0\r\n/home/u/写真/,1\r\n");
}

TEST(Paths, ProgramAndDataFolders) {
    const std::string program = GetProgramFolder();
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(program.back(), '/');
    // With a null buffer realpath allocates the result, which is freed below. It resolves symbolic
    // links, so the expected folder is the real one even if the build path runs through a link.
    char* real = ::realpath(TESSARA_BIN_DIR, nullptr);
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(program, std::string(real) + "/");
    std::free(real);
    // In the build tree the data files sit in share/tessara beside bin/.
    const std::string table = JoinPath(GetDataFolder(), "exif_inf.pdt");
    EXPECT_EQ(ReadAll(table), ReadAll(TESSARA_SOURCE_DIR "/data/exif_inf.pdt"));
    EXPECT_EQ(GetFavouritesPath(), program + "shortcut.csv");
}

TEST(Paths, FavouritesBesideTheProgramOnlyWhenMarkedPortable) {
    TempDir home;
    ScopedEnv c("XDG_CONFIG_HOME", home.File("config"));
    // A writable program folder (root owns /usr/bin) is not reason enough.
    const std::string bin = home.File("bin");
    ASSERT_EQ(::mkdir(bin.c_str(), 0755), 0);
    EXPECT_EQ(GetFavouritesPath(bin), home.File("config/velmora/shortcut.csv"));
    struct stat st {};
    // Nothing in this test creates the folder, so asking for the path must have done it.
    EXPECT_EQ(::stat(home.File("config/velmora").c_str(), &st), 0);

    // The temporary stream closes at the end of the statement, so the marker exists before the
    // next call.
    std::ofstream(JoinPath(bin, kPortableMarkerName)).put('\n');
    // The slash at the end must not lead to a double one in the result.
    EXPECT_EQ(GetFavouritesPath(bin + "/"), bin + "/shortcut.csv");
}

TEST(Paths, SpecialFoldersFromUserDirs) {
    TempDir home;
    ScopedEnv h("HOME", home.Path());
    ScopedEnv c("XDG_CONFIG_HOME", home.File("config"));
    // Without user-dirs.dirs the usual names under the home folder.
    EXPECT_EQ(GetSpecialFolderPath(16), home.Path() + "/Desktop");
    EXPECT_EQ(GetSpecialFolderPath(0), home.Path() + "/Desktop");
    EXPECT_EQ(GetSpecialFolderPath(5), home.Path() + "/Documents");

    // Made only now, so the checks above ran without a config folder.
    ASSERT_EQ(::mkdir(home.File("config").c_str(), 0700), 0);
    std::ofstream(home.File("config/user-dirs.dirs"))
        << "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOCUMENTS_DIR=\"/srv/docs/\"\n";
    // The same calls now answer differently, so the file has to be looked up again after the first
    // answers. "$HOME" is replaced, and the slash ending "/srv/docs/" is dropped.
    EXPECT_EQ(GetSpecialFolderPath(16), home.Path() + "/Schreibtisch");
    EXPECT_EQ(GetSpecialFolderPath(0), home.Path() + "/Schreibtisch");
    EXPECT_EQ(GetSpecialFolderPath(5), "/srv/docs");
    EXPECT_EQ(GetConfigHome(), home.File("config"));
}

TEST(Paths, JoinPath) {
    EXPECT_EQ(JoinPath("/a", "b"), "/a/b");
    EXPECT_EQ(JoinPath("/a/", "b"), "/a/b");
    // An empty folder adds no slash, which would turn a relative name into an absolute path.
    EXPECT_EQ(JoinPath("", "b"), "b");
}

TEST(Paths, FileNameOf) {
    // A path that ends in a slash has an empty name, not that of its last folder.
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b.jpg", "b.jpg"}, {"b.jpg", "b.jpg"}, {"/a/", ""}, {"/", ""}, {"", ""}, {"a/b/c", "c"}, {"/写真/猫.jpg", "猫.jpg"},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(FileNameOf(path), name) << path;
}
