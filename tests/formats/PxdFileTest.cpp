// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "database/PxdFile.h"
#include "database/PxlFile.h"
#include "tests/support/TempDir.h"

using namespace tessara;

namespace {

using test::TempDir;

// How many entries the folder holds.
int Count(const TempDir& dir) {
    int n = 0;
    DIR* d = ::opendir(dir.Path().c_str());
    // If the folder could not be opened, the condition yields null at once and the count stays 0.
    while (const dirent* e = d ? ::readdir(d) : nullptr)
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") ++n;
    if (d) ::closedir(d);
    return n;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A byte string from a literal, embedded zero bytes included.
template <std::size_t N>
std::string B(const char (&s)[N]) {
    // N counts the literal's closing zero, so one is taken off. Passing the length keeps zero
    // bytes inside, where a plain conversion from const char* would stop at the first.
    return std::string(s, N - 1);
}

bool Same(const std::vector<CSearchFolder>& a, const std::vector<CSearchFolder>& b) {
    // Checked first so that b[i] stays in range below. Order matters: the same folders in another
    // sequence are not the same.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].path != b[i].path || a[i].subfolders != b[i].subfolders) return false;
    return true;
}

// One record, 16 bytes in all: a 32-bit little-endian count, a length byte of 7, the seven path
// bytes and a 32-bit subfolders value. The literal is split after \x07 because the C that follows
// is a hex digit and would be taken into the escape.
const std::string kExample = B("\x01\x00\x00\x00\x07" "C:\\pics" "\x01\x00\x00\x00");

}  // namespace

TEST(PxdFile, ExampleAndEmptyDatabase) {
    EXPECT_EQ(SerializePxd({{"C:\\pics", 1}}), kExample);
    // The old entry shows that parsing replaces the list instead of adding to it.
    std::vector<CSearchFolder> folders{{"old", 0}};
    ASSERT_EQ(ParsePxd(kExample, folders), kArchiveOk);
    EXPECT_TRUE(Same(folders, {{"C:\\pics", 1}}));

    EXPECT_EQ(SerializePxd({}), std::string(4, '\0'));
    ASSERT_EQ(ParsePxd(std::string(4, '\0'), folders), kArchiveOk);
    EXPECT_TRUE(folders.empty());
    // A negative count is an empty list too.
    folders = {{"old", 0}};
    ASSERT_EQ(ParsePxd(std::string("\xFF\xFF\xFF\xFF", 4), folders), kArchiveOk);
    EXPECT_TRUE(folders.empty());
}

// Other files are not empty databases: a JPEG's first four bytes read as a
// negative count, so only what follows the records tells them apart.
TEST(PxdFile, BytesAfterTheRecordsAreNotADatabase) {
    // The last case is a zero count in four bytes followed by a fifth byte that belongs to no
    // record.
    const std::string cases[] = {
        B("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00"),
        kExample + "x",
        B("\0\0\0\0\0"),
    };
    for (const std::string& bytes : cases) {
        std::vector<CSearchFolder> got;
        EXPECT_EQ(ParsePxd(bytes, got), kArchiveNotOurs) << bytes.size();
    }
}

TEST(PxdFile, LengthPrefixes) {
    struct Case {
        std::size_t length;
        std::string prefix;
    };
    // The lengths sit on both sides of each change of prefix. Up to 254 a single byte is enough;
    // from 255 a 0xFF is followed by 16 bits, so 300 (0x012C) becomes FF 2C 01. 65534 already
    // needs the 32-bit form, because FF FE FF is the mark of a UTF-16 string.
    const Case cases[] = {
        {0, std::string("\x00", 1)},
        {254, "\xFE"},
        {255, std::string("\xFF\xFF\x00", 3)},
        {300, std::string("\xFF\x2C\x01", 3)},
        {65533, "\xFF\xFD\xFF"},
        {65534, std::string("\xFF\xFF\xFF\xFE\xFF\x00\x00", 7)},
        {70000, std::string("\xFF\xFF\xFF\x70\x11\x01\x00", 7)},
    };
    for (const Case& c : cases) {
        // The second record shows that reading goes on at the right byte after the long path, and
        // that a subfolders value of -7 survives unchanged.
        const std::vector<CSearchFolder> folders{{std::string(c.length, 'p'), 1}, {"/写真/", -7}};
        const std::string bytes = SerializePxd(folders);
        EXPECT_EQ(bytes.substr(4, c.prefix.size()), c.prefix) << c.length;
        // The count, then the first record's prefix, path and value, then the second record: one
        // length byte, 8 bytes of UTF-8 and its value.
        EXPECT_EQ(bytes.size(), 4 + c.prefix.size() + c.length + 4 + 1 + 8 + 4) << c.length;
        std::vector<CSearchFolder> back;
        ASSERT_EQ(ParsePxd(bytes, back), kArchiveOk) << c.length;
        EXPECT_TRUE(Same(back, folders)) << c.length;
    }
}

TEST(PxdFile, TruncatedAtEveryByteKeepsCompleteRecords) {
    const std::vector<CSearchFolder> folders{{"/a", 1}, {std::string(300, 'b'), 0}, {"/c", 5}};
    // The middle path of 300 bytes has a three-byte prefix, so cuts also fall inside a prefix.
    const std::string bytes = SerializePxd(folders);
    // Where each record ends.
    const std::size_t ends[] = {4 + 1 + 2 + 4, 4 + 1 + 2 + 4 + 3 + 300 + 4, bytes.size()};
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        std::vector<CSearchFolder> got{{"stale", 0}};
        ASSERT_EQ(ParsePxd(std::string_view(bytes).substr(0, n), got), kArchiveEndOfFile) << n;
        // The ends are 11, 318 and 325. A cut at 317 leaves one complete record and a cut at 318
        // leaves two; below 11 the list must be empty, with the stale entry gone.
        std::size_t complete = 0;
        while (complete < 3 && ends[complete] <= n) ++complete;
        ASSERT_EQ(got.size(), complete) << n;
        EXPECT_TRUE(Same(got, std::vector<CSearchFolder>(folders.begin(), folders.begin() + complete))) << n;
    }
    // Count 2 with only one complete record: fails with that record loaded.
    std::string two = SerializePxd({{"/only", 1}});
    // Changes the low byte of the count, leaving the record itself intact.
    two[0] = 2;
    std::vector<CSearchFolder> got;
    EXPECT_EQ(ParsePxd(two, got), kArchiveEndOfFile);
    EXPECT_TRUE(Same(got, {{"/only", 1}}));
}

TEST(PxdFile, HostileLengthsAreRefusedWithoutReadingOn) {
    const std::string cases[] = {
        B("\x01\0\0\0\xFF\xFF\xFF\xFF\xFF\xFF\xFF" "abc"),                // 4 GiB string
        B("\x01\0\0\0\xFF\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF" "ab"),    // 4 Gi UTF-16 characters
        B("\xFF\xFF\xFF\x7F\x00\x00\x00\x00\x00"),                       // 2^31-1 records, one present
        B("\x01\0\0\0\xFF\x10"),
    };
    for (const std::string& bytes : cases) {
        std::vector<CSearchFolder> got;
        EXPECT_EQ(ParsePxd(bytes, got), kArchiveEndOfFile);
        // The third case holds one whole record, an empty path with value 0, so one entry may be
        // loaded before the data runs out.
        EXPECT_LE(got.size(), 1u);
    }
}

TEST(PxdFile, Utf16StringsReadAsUtf8) {
    // "/写真" plus U+1F600 as a surrogate pair, and an unpaired surrogate.
    const std::string units = B("/\x00" "\x99\x51" "\x1F\x77" "1\x00" "\x3D\xD8\x00\xDE" "\x00\xD8");
    // The 7 counts 16-bit units, not characters or bytes: four plain characters, two units for the
    // surrogate pair and one for the unpaired surrogate, 14 bytes in all.
    std::string bytes = B("\x02\0\0\0") + B("\xFF\xFE\xFF\x07") + units + B("\x01\0\0\0");
    // The second prefix may be long too: 0xFF and a 16-bit character count.
    bytes += B("\xFF\xFE\xFF\xFF\x01\x00") + B("x\x00") + B("\0\0\0\0");
    std::vector<CSearchFolder> got;
    ASSERT_EQ(ParsePxd(bytes, got), kArchiveOk);
    ASSERT_EQ(got.size(), 2u);
    // The pair joins into one four-byte UTF-8 character, while the unpaired surrogate becomes
    // U+FFFD, written EF BF BD.
    EXPECT_EQ(got[0].path, "/写真1\xF0\x9F\x98\x80\xEF\xBF\xBD");
    EXPECT_EQ(got[0].subfolders, 1);
    EXPECT_EQ(got[1].path, "x");
}

TEST(PxdFile, SaveReplacesAndFailureKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir.File("db.pxd");
    const std::vector<CSearchFolder> folders{{"/home/u/写真/", 1}, {"/mnt/photos", 0}};
    ASSERT_EQ(SavePxd(path, folders), kArchiveOk);
    std::vector<CSearchFolder> back{{"stale", 1}};
    ASSERT_EQ(LoadPxd(path, back), kArchiveOk);
    EXPECT_TRUE(Same(back, folders));

    // Saving over it keeps its permission bits and leaves no temporary file.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(SavePxd(path, {{"/new", 0}}), kArchiveOk);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // A temporary file left beside the database would make this 2.
    EXPECT_EQ(Count(dir), 1);

    // Through a symbolic link the file it names is replaced.
    const std::string link = dir.File("link.pxd");
    ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
    ASSERT_EQ(SavePxd(link, folders), kArchiveOk);
    EXPECT_EQ(ReadAll(path), SerializePxd(folders));
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // A save that cannot complete leaves what was there.
    const std::string folder = dir.File("a folder");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    WriteAll(folder + "/inside", "keep");
    // The target is a folder, which the save must neither replace nor empty.
    EXPECT_EQ(SavePxd(folder, folders), kArchiveWriteFailed);
    EXPECT_EQ(ReadAll(folder + "/inside"), "keep");
    EXPECT_EQ(SavePxd(dir.File("no/such/folder.pxd"), folders), kArchiveWriteFailed);
    // The database, the link and the folder; neither failed save has added an entry.
    EXPECT_EQ(Count(dir), 3);

    // Opening what is not there changes nothing.
    back = folders;
    EXPECT_EQ(LoadPxd(dir.File("missing.pxd"), back), kArchiveOpenFailed);
    EXPECT_TRUE(Same(back, folders));
    EXPECT_EQ(LoadPxd(folder, back), kArchiveOpenFailed);
}

TEST(PxlFile, RecordsWithReservedBytes) {
    EXPECT_EQ(SerializePxl({}), std::string(4, '\0'));
    std::vector<std::string> paths;
    ASSERT_EQ(ParsePxl(std::string(4, '\0'), paths), kArchiveOk);
    EXPECT_TRUE(paths.empty());

    const std::vector<std::string> list{"/p/a.jpg", "/p/" + std::string(300, 'b') + ".jpg"};
    const std::string bytes = SerializePxl(list);
    EXPECT_EQ(bytes.substr(0, 5), std::string("\x02\0\0\0\x08", 5));
    // The first record's path ends at 4 + 1 + 8 = 13, and 36 reserved zero bytes follow it, so the
    // second record starts at 49.
    EXPECT_EQ(bytes.substr(13, 36), std::string(36, '\0'));
    EXPECT_EQ(bytes.substr(49, 3), std::string("\xFF\x33\x01", 3));  // 307 bytes
    EXPECT_EQ(bytes.size(), 4 + (1 + 8 + 36) + (3 + 307 + 36));

    // Loading appends: the same list twice doubles it; the reserved bytes are ignored.
    std::string dirty = bytes;
    // Offset 20 lies within the first record's reserved bytes, 13 to 48.
    dirty[20] = 'x';
    ASSERT_EQ(ParsePxl(dirty, paths), kArchiveOk);
    ASSERT_EQ(ParsePxl(bytes, paths), kArchiveOk);
    EXPECT_EQ(paths, std::vector<std::string>({list[0], list[1], list[0], list[1]}));

    for (std::size_t n = 0; n < bytes.size(); ++n) {
        // A fresh list for each cut, since parsing appends and earlier entries would spoil the
        // count.
        std::vector<std::string> got;
        ASSERT_EQ(ParsePxl(std::string_view(bytes).substr(0, n), got), kArchiveEndOfFile) << n;
        // The first record takes 45 bytes after the count, so cuts from 49 on keep one path and
        // shorter ones keep none.
        EXPECT_EQ(got.size(), n >= 4 + 45 ? 1u : 0u) << n;
    }
}

TEST(PxlFile, SaveAndLoad) {
    TempDir dir;
    const std::string path = dir.File("list.pxl");
    const std::vector<std::string> list{"/home/u/写真/a.jpg", "/b.png"};
    ASSERT_EQ(SavePxl(path, list), kArchiveOk);
    EXPECT_EQ(ReadAll(path), SerializePxl(list));
    std::vector<std::string> got{"kept"};
    ASSERT_EQ(LoadPxl(path, got), kArchiveOk);
    // Unlike LoadPxd, which replaces the caller's list, loading here keeps the entry already
    // present and adds behind it.
    EXPECT_EQ(got, std::vector<std::string>({"kept", list[0], list[1]}));
    EXPECT_EQ(LoadPxl(dir.File("missing.pxl"), got), kArchiveOpenFailed);
    EXPECT_EQ(got.size(), 3u);
}
