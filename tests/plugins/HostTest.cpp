// SPDX-License-Identifier: MIT
// The plug-in host's rules, exercised with the test plug-ins.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "PluginFixtures.h"
#include "imageio/ImageTool.h"
#include "imageio/PixelAccess.h"
#include "imageio/SusieHost.h"

namespace tessara {
namespace {

using test::InstallTestPlugin;
using test::MakeTstp;
using test::TempDir;
using test::WriteFile;

// Exercises CSusieHost on its own and through CImageTool, which takes its plug-in folders in the
// constructor and fills a PixelImage. A test typically makes a temporary folder, installs test
// plug-ins, loads them, writes a small TSTP picture and checks the result. Plug-ins have to be in
// place before LoadPlugins or the CImageTool constructor runs, because that is when a folder is
// scanned. Handles that LoadPicture returns are freed by the test with spi_local_free. The later
// tests share a fixture and generate pixel patterns, so that the copied bitmap can be compared
// pixel by pixel.
const std::string kBaseFilter = "全てのﾌｧｲﾙ(*.*)|*.*|JPEGﾌｧｲﾙ(*.jpg;*.jpeg)|*.jpg;*.jpeg|";

// A 2x2 24-bit TSTP picture of one colour.
std::vector<std::uint8_t> SolidTstp(std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    // A row holds 2 pixels x 3 bytes = 6 bytes in blue, green, red order, then 2 zero bytes,
    // because bitmap rows are padded to a multiple of 4.
    std::vector<std::uint8_t> rows;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) rows.insert(rows.end(), {b, g, r});
        rows.insert(rows.end(), {0, 0});
    }
    return MakeTstp(24, 0, 2, 2, {}, rows);
}

// The mark of the plug-in that decoded the picture (kept in the header).
int DecodedBy(const PixelImage& image) { return image.lockedInfo ? image.lockedInfo->x_pels_per_meter : 0; }

// With no plug-in loaded, a file that does exist gives code 2, which keeps "nobody could decode
// it" apart from the 6 for a file that cannot be read.
TEST(SusieHost, EmptyFolderGivesTheBaseFilterOnly) {
    TempDir dir;
    CSusieHost host;
    EXPECT_EQ(host.LoadPlugins(dir.Path()), 0);
    EXPECT_EQ(host.CountFormats(), 0);
    EXPECT_EQ(host.BuildFilter(), kBaseFilter);
    WriteFile(dir.File("a.tst"), SolidTstp(1, 2, 3));
    spi_hlocal info = nullptr, bits = nullptr;
    EXPECT_EQ(host.LoadPicture(dir.File("a.tst").c_str(), &info, &bits, nullptr), 2);
}

// LoadPlugins returns how many plug-ins that call kept, not the running total: both calls give 1
// while the list grows to 2. Plug-ins of a later folder are appended, so the list keeps the order
// in which folders were loaded.
TEST(SusieHost, KeepsImportPluginsOnlyAndBuildsTheFilter) {
    TempDir dir;
    const std::string a = dir.SubDir("a"), b = dir.SubDir("b");
    InstallTestPlugin("mark1", a, "mark1.spi");
    InstallTestPlugin("archive", a, "archive.spi");
    InstallTestPlugin("mark2", b, "mark2.spi");
    CSusieHost host;
    EXPECT_EQ(host.LoadPlugins(a), 1);
    EXPECT_EQ(host.LoadPlugins(b), 1);
    ASSERT_EQ(host.Plugins().size(), 2u);
    EXPECT_EQ(host.Plugins()[0].fileName, "mark1.spi");
    EXPECT_EQ(host.Plugins()[0].type, 1);
    EXPECT_EQ(host.Plugins()[0].fullPath, a + "/mark1.spi");
    EXPECT_EQ(host.Plugins()[1].fileName, "mark2.spi");
    EXPECT_EQ(host.CountFormats(), 2);
    // The filter is a run of "description|pattern|" pairs. After the base pairs comes one that
    // joins the patterns of the enabled plug-ins with ";", then one pair per format in list order.
    EXPECT_EQ(host.BuildFilter(), kBaseFilter +
                                      "全ての読込可能画像|*.tst;*.tst2|"
                                      "テスト画像 (*.tst)|*.tst|テスト画像2 (*.tst2)|*.tst2|");
    // Disabled plug-ins leave the filter; the archive plug-in was never in it.
    host.Plugins()[1].enabled = 0;
    // The flag was changed after a first BuildFilter call, so the filter has to be built from the
    // current state of the list and not from an earlier result.
    EXPECT_EQ(host.BuildFilter(), kBaseFilter + "全ての読込可能画像|*.tst|テスト画像 (*.tst)|*.tst|");
}

// The count, the extensions and the descriptions must agree: formats are numbered without holes,
// so two patterns before the gap give formatCount 2 and two entries in both lists.
TEST(SusieHost, FormatCountStopsAtTheFirstMissingPattern) {
    TempDir dir;
    InstallTestPlugin("gap", dir.Path(), "gap.spi");
    CSusieHost host;
    ASSERT_EQ(host.LoadPlugins(dir.Path()), 1);
    const CSusiePlugin& p = host.Plugins()[0];
    EXPECT_EQ(p.formatCount, 2);
    EXPECT_EQ(p.extensions, (std::vector<std::string>{"*.ga", "*.gb"}));
    EXPECT_EQ(p.descriptions, (std::vector<std::string>{"GA", "GB"}));
    EXPECT_EQ(host.CountFormats(), 2);
    EXPECT_EQ(host.BuildFilter(), kBaseFilter + "全ての読込可能画像|*.ga;*.gb|GA (*.ga)|*.ga|GB (*.gb)|*.gb|");
}

// PluginType through a stand-in GetPluginInfo.
const char* g_version = "";
// Answers only request 0, the version string, and returns the length without the terminator. Text
// that does not fit is cut to leave room for the zero: "00IN" with a buflen of 4 gives "00I" and
// returns 3.
int32_t FakeInfo(int32_t infono, char* buf, int32_t buflen) {
    if (infono != 0) return 0;
    std::size_t n = std::strlen(g_version);
    if (n >= static_cast<std::size_t>(buflen)) n = static_cast<std::size_t>(buflen) - 1;
    std::memcpy(buf, g_version, n);
    buf[n] = 0;
    return static_cast<int32_t>(n);
}

// The type comes from the four characters together. The first two must be "00", so "01IN" gives 0;
// the third picks the base value and an M in the fourth adds 128, as in "00IN" = 1 and "00IM" =
// 129. Unknown letters and strings that are too short give 0.
TEST(SusieHost, PluginTypeFromTheVersionString) {
    const struct {
        const char* version;
        int type;
    } cases[] = {{"00IN", 1},  {"00IM", 129}, {"00AN", 2}, {"00AM", 130}, {"00XN", 4}, {"00XM", 132},
                 {"00CN", 16}, {"00EN", 32},  {"00ZZ", 0}, {"01IN", 0},   {"00I", 0},  {"", 0}};
    CSusiePlugin p;
    p.GetPluginInfo = FakeInfo;
    for (const auto& c : cases) {
        // GetPluginInfo is a plain function pointer and carries no state, so the string reaches
        // FakeInfo through this global and must be set before PluginType is called.
        g_version = c.version;
        EXPECT_EQ(p.PluginType(), c.type) << c.version;
    }
    p.GetPluginInfo = nullptr;
}

// Two files survive: the extension is matched without regard to case, so UPPER.SPI counts, while
// other.so is a working plug-in that is passed over for its name alone. The rest carry the right
// extension but cannot serve as plug-ins.
TEST(SusieHost, SkipsFilesThatAreNoPluginsSilently) {
    TempDir dir;
    InstallTestPlugin("mark1", dir.Path(), "good.spi");
    InstallTestPlugin("mark2", dir.Path(), "UPPER.SPI");
    InstallTestPlugin("noinfo", dir.Path(), "noinfo.spi");
    InstallTestPlugin("mark1", dir.Path(), "other.so");
    WriteFile(dir.File("text.spi"), std::string("not a shared object\n"));
    WriteFile(dir.File("empty.spi"), std::string());
    dir.SubDir("folder.spi");
    // A FIFO must not block the scan.
    ASSERT_EQ(::mkfifo(dir.File("fifo.spi").c_str(), 0600), 0);
    CSusieHost host;
    EXPECT_EQ(host.LoadPlugins(dir.Path()), 2);
    std::vector<std::string> names;
    for (const CSusiePlugin& p : host.Plugins()) names.push_back(p.fileName);
    // Directory entries come in no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"UPPER.SPI", "good.spi"}));
}

TEST(SusieHost, SameFileNameAsAnEarlierFolderIsSkipped) {
    TempDir dir;
    const std::string own = dir.SubDir("own"), user = dir.SubDir("user");
    InstallTestPlugin("mark1", own, "dup.spi");
    InstallTestPlugin("mark2", user, "DUP.spi");
    InstallTestPlugin("mark2", user, "extra.spi");
    CImageTool tool({own, user});
    ASSERT_EQ(tool.Host().Plugins().size(), 2u);
    EXPECT_EQ(tool.Host().Plugins()[0].fileName, "dup.spi");
    EXPECT_EQ(tool.Host().Plugins()[1].fileName, "extra.spi");

    // Within one folder the rule does not apply: both names are kept.
    CSusieHost one;
    // This host has not seen the folder "own", so DUP.spi has no earlier namesake and loads along
    // with extra.spi.
    EXPECT_EQ(one.LoadPlugins(user), 2);
}

TEST(SusieHost, RefusesRelativeFolders) {
    TempDir dir;
    const std::string sub = dir.SubDir("rel");
    InstallTestPlugin("mark1", sub, "mark1.spi");
    char old[4096];
    ASSERT_NE(::getcwd(old, sizeof old), nullptr);
    // Makes "rel" a path that really resolves, so that a result of 0 comes from the relative form
    // and not from a missing folder.
    ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
    CSusieHost host;
    EXPECT_EQ(host.LoadPlugins("rel"), 0);
    EXPECT_EQ(host.LoadPlugins("./rel/"), 0);
    EXPECT_EQ(host.LoadPlugins(""), 0);
    // The working directory belongs to the whole process, so it is put back here for the tests
    // that follow. This is an EXPECT so that the absolute path is still checked afterwards.
    EXPECT_EQ(::chdir(old), 0);
    EXPECT_EQ(host.LoadPlugins(sub), 1);
}

// Hooks the virtual callback that LoadPlugins calls for an accepted plug-in and keeps its
// arguments as "file|text|index", so one vector comparison checks the values as well as the order
// of the calls.
class RecordingHost : public CSusieHost {
public:
    int OnPluginAdded(const std::string& fileName, const std::string& text, int index) override {
        added.push_back(fileName + "|" + text + "|" + std::to_string(index));
        return 1;
    }
    std::vector<std::string> added;
};

TEST(SusieHost, ReportsEachAcceptedPlugin) {
    TempDir dir;
    const std::string a = dir.SubDir("a"), b = dir.SubDir("b");
    InstallTestPlugin("mark1", a, "one.spi");
    InstallTestPlugin("archive", a, "archive.spi");
    InstallTestPlugin("mark2", b, "two.spi");
    RecordingHost host;
    host.LoadPlugins(a);
    host.LoadPlugins(b);
    // The index starts at 1 and runs on across folders. The archive plug-in is neither reported
    // nor given a number, so two.spi gets 2.
    EXPECT_EQ(host.added, (std::vector<std::string>{"one.spi||1", "two.spi||2"}));
}

// Both plug-ins accept the same file, so only the folder order can decide. Each leaves its own
// mark, 1 or 2, in the bitmap header and in the picture information; checking both shows that the
// two were not taken from different plug-ins.
TEST(SusieHost, FirstAcceptingPluginDecodes) {
    TempDir dir;
    const std::string a = dir.SubDir("a"), b = dir.SubDir("b");
    InstallTestPlugin("mark1", a, "first.spi");
    InstallTestPlugin("mark2", b, "second.spi");
    WriteFile(dir.File("p.tst"), SolidTstp(10, 20, 30));
    for (bool forward : {true, false}) {
        CImageTool tool(forward ? std::vector<std::string>{a, b} : std::vector<std::string>{b, a});
        PixelImage image;
        ASSERT_EQ(tool.Decode(dir.File("p.tst"), image), 1);
        EXPECT_EQ(DecodedBy(image), forward ? 1 : 2);
        EXPECT_EQ(image.pictureInfo.x_density, forward ? 1 : 2) << "picture information from the same plug-in";
    }
}

TEST(SusieHost, RetriesAtOffset128) {
    TempDir dir;
    InstallTestPlugin("mark1", dir.Path(), "mark1.spi");
    // 128 filler bytes hide the picture at offset 0, so the first attempt is refused and only the
    // one at offset 128 finds the TSTP data.
    std::vector<std::uint8_t> file(128, 0x5A);
    auto pic = SolidTstp(10, 20, 30);
    file.insert(file.end(), pic.begin(), pic.end());
    WriteFile(dir.File("mac.tst"), file);
    CImageTool tool({dir.Path()});
    PixelImage image;
    ASSERT_EQ(tool.DecodePlugin(dir.File("mac.tst"), image), 1);
    // SolidTstp takes blue, green, red while MakeColour takes red, green, blue, hence the reversed
    // numbers.
    EXPECT_EQ(GetPixel(image, 1, 1), MakeColour(30, 20, 10));
    EXPECT_EQ(image.pictureInfo.width, 2) << "GetPictureInfo is retried as well";
    EXPECT_EQ(image.pictureInfo.colour_depth, 24);
}

// A decode stopped by the plug-in (SPI_ABORT) is not tried again at offset
// 128; the next plug-in that accepts the file still gets it.
TEST(SusieHost, AStoppedDecodeIsNotRetried) {
    TempDir dir;
    const std::string stop = dir.SubDir("stop"), next = dir.SubDir("next");
    InstallTestPlugin("stop", stop, "stop.spi");
    InstallTestPlugin("mark1", next, "mark1.spi");
    WriteFile(dir.File("p.tst"), SolidTstp(10, 20, 30));
    const std::string log = dir.File("calls");
    ::setenv("TEST_CALLS_LOG", log.c_str(), 1);
    // Alone, the stopped decode ends in 2 because nobody else can take the file. With mark1 loaded
    // after it the result is 0, but the log must look the same in both rounds, which is why it is
    // deleted at the start of each.
    for (bool alone : {true, false}) {
        SCOPED_TRACE(alone ? "alone" : "with another plug-in");
        ::unlink(log.c_str());
        CSusieHost host;
        host.LoadPlugins(stop);
        if (!alone) host.LoadPlugins(next);
        spi_hlocal info = nullptr, bits = nullptr;
        EXPECT_EQ(host.LoadPicture(dir.File("p.tst").c_str(), &info, &bits, nullptr), alone ? 2 : 0);
        spi_local_free(info);
        spi_local_free(bits);
        EXPECT_EQ(test::ReadFile(log), (std::vector<std::uint8_t>{'0', '\n'})) << "one call, at offset 0";
    }
    ::unsetenv("TEST_CALLS_LOG");
}

// Both files begin with the same 100 bytes, "PADT" and then 0xAB. The short one ends there and is
// accepted, as the plug-in sees zeros after it; the long one goes on with 2900 bytes of 0x01 and
// is refused with 2.
TEST(SusieHost, ShortFileIsSeenWithZeroPadding) {
    TempDir dir;
    InstallTestPlugin("mark1", dir.Path(), "mark1.spi");
    std::vector<std::uint8_t> file = {'P', 'A', 'D', 'T'};
    file.resize(100, 0xAB);
    WriteFile(dir.File("short.bin"), file);
    file.resize(3000, 0x01);
    WriteFile(dir.File("long.bin"), file);
    CSusieHost host;
    host.LoadPlugins(dir.Path());
    spi_hlocal info = nullptr, bits = nullptr;
    ASSERT_EQ(host.LoadPicture(dir.File("short.bin").c_str(), &info, &bits, nullptr), 0);
    spi_local_free(info);
    spi_local_free(bits);
    EXPECT_EQ(host.LoadPicture(dir.File("long.bin").c_str(), &info, &bits, nullptr), 2);
}

// Pins down the codes: 8 for a null path or a null output handle, 6 for a path that is missing or
// is no regular file, 2 when no plug-in delivers a picture, 0 for success. The picture information
// is optional; other tests pass null for it.
TEST(SusieHost, LoadPictureResultCodes) {
    TempDir dir;
    InstallTestPlugin("nopicture", dir.Path(), "nopicture.spi");
    WriteFile(dir.File("p.tst"), SolidTstp(1, 2, 3));
    ASSERT_EQ(::mkfifo(dir.File("fifo.tst").c_str(), 0600), 0);
    CSusieHost host;
    ASSERT_EQ(host.LoadPlugins(dir.Path()), 1);
    spi_hlocal info = nullptr, bits = nullptr;
    spi_picture_info pi{};
    const std::string p = dir.File("p.tst");
    EXPECT_EQ(host.LoadPicture(nullptr, &info, &bits, &pi), 8);
    EXPECT_EQ(host.LoadPicture(p.c_str(), nullptr, &bits, &pi), 8);
    EXPECT_EQ(host.LoadPicture(p.c_str(), &info, nullptr, &pi), 8);
    EXPECT_EQ(host.LoadPicture(dir.File("missing.tst").c_str(), &info, &bits, &pi), 6);
    EXPECT_EQ(host.LoadPicture(dir.Path().c_str(), &info, &bits, &pi), 6);
    EXPECT_EQ(host.LoadPicture(dir.File("fifo.tst").c_str(), &info, &bits, &pi), 6);
    EXPECT_EQ(host.LoadPicture(p.c_str(), &info, &bits, &pi), 2) << "a plug-in without GetPicture is passed over";

    // Success without a bits block is no success; the next plug-in gets the file.
    const std::string more = dir.SubDir("more");
    InstallTestPlugin("mark2", more, "mark2.spi");
    host.LoadPlugins(more);
    WriteFile(dir.File("nobits.tst"), MakeTstp(24, 8, 1, 1, {}, {1, 2, 3, 0}));
    EXPECT_EQ(host.LoadPicture(dir.File("nobits.tst").c_str(), &info, &bits, &pi), 2);
    ASSERT_EQ(host.LoadPicture(p.c_str(), &info, &bits, &pi), 0);
    // The mark 2 shows that the plug-in without GetPicture, though loaded first, did not end the
    // search.
    EXPECT_EQ(pi.x_density, 2);
    spi_local_free(info);
    spi_local_free(bits);
}

TEST(SusieHost, TwoToolsShareLoadedPlugins) {
    TempDir dir;
    InstallTestPlugin("mark1", dir.Path(), "mark1.spi");
    WriteFile(dir.File("p.tst"), SolidTstp(4, 5, 6));
    // Held by pointer so that the first tool can be destroyed in mid-test, while the second tool
    // and the already decoded image are still alive.
    auto first = std::make_unique<CImageTool>(std::vector<std::string>{dir.Path()});
    CImageTool second({dir.Path()});
    PixelImage a, b;
    ASSERT_EQ(first->Decode(dir.File("p.tst"), a), 1);
    first.reset();  // unloads its copy; the other load stays
    ASSERT_EQ(second.Decode(dir.File("p.tst"), b), 1);
    EXPECT_EQ(GetPixel(b, 0, 0), MakeColour(6, 5, 4));
}

// ---- DecodePlugin: copying the bitmap --------------------------------------

struct BitmapCase {
    const char* name;
    int bits;
    int width;
};

// Pixel (x, y) of the test pattern as a palette index or 24-bit colour.
unsigned PatternIndex(int bits, int x, int y) { return static_cast<unsigned>((x * 3 + y * 5 + 1) % (1 << bits)); }
// The three channels grow at different rates along x and y, so swapped axes, flipped rows or
// exchanged channels show up. Pixel (2, 1) is red 80, green 70, blue 39.
ColourWord PatternColour(int x, int y) {
    return MakeColour(static_cast<unsigned>(x * 40 % 256), static_cast<unsigned>(y * 70 % 256),
                      static_cast<unsigned>((x + y) * 13 % 256));
}
// Needs i up to 255, or 255 - i would wrap around. Green differs for each index, so a wrong index
// cannot yield the right colour, and entry 0 is (0, 255, 0) rather than black.
ColourWord PaletteEntry(unsigned i) { return MakeColour(i * 7 % 256, 255 - i, i * 31 % 256); }

// Rows bottom-up as a bitmap of the given depth holds them.
std::vector<std::uint8_t> PatternRows(int bits, int w, int h, bool topDown) {
    const std::size_t stride = static_cast<std::size_t>(spi_stride(w, bits));
    std::vector<std::uint8_t> rows(stride * static_cast<std::size_t>(h), 0);
    for (int y = 0; y < h; ++y) {
        // For three rows stored bottom-up, picture row 0 lands in stored row 2; stored top-down it
        // stays in row 0.
        const int r = topDown ? y : h - 1 - y;
        std::uint8_t* row = rows.data() + stride * static_cast<std::size_t>(r);
        for (int x = 0; x < w; ++x) {
            if (bits == 24) {
                ColourWord c = PatternColour(x, y);
                row[3 * x] = static_cast<std::uint8_t>(BlueOf(c));
                row[3 * x + 1] = static_cast<std::uint8_t>(GreenOf(c));
                row[3 * x + 2] = static_cast<std::uint8_t>(RedOf(c));
                continue;
            }
            const unsigned i = PatternIndex(bits, x, y);
            const int bit = x * bits;
            // Packs pixels from the high bits down. At 4 bits, x = 0 shifts by 4 and x = 1 by 0,
            // sharing byte 0; at 1 bit, x = 10 goes to byte 1 with a shift of 5. The depths used
            // divide 8, so no pixel straddles two bytes, and the OR relies on the buffer starting
            // as zeros.
            row[bit / 8] |= static_cast<std::uint8_t>(i << (8 - bits - bit % 8));
        }
    }
    return rows;
}

// One entry for each index the depth can express, 16 for 4 bits; 24-bit pixels hold their colour
// directly and get no palette.
std::vector<std::uint32_t> FullPalette(int bits) {
    std::vector<std::uint32_t> p;
    if (bits == 24) return p;
    for (unsigned i = 0; i < (1u << bits); ++i) p.push_back(PaletteEntry(i));
    return p;
}

// The plug-in is installed before the tool is built, since the constructor scans the folder.
// Members are destroyed in reverse order, so the tool goes before the folder it loaded from; keep
// dir declared first.
class DecodePluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallTestPlugin("mark1", dir.Path(), "mark1.spi");
        tool = std::make_unique<CImageTool>(std::vector<std::string>{dir.Path()});
    }
    // The counter gives each file a new name, f1.tst, f2.tst and so on, so a later write in the
    // same test does not replace an earlier file.
    std::string Write(const std::vector<std::uint8_t>& bytes) {
        const std::string p = dir.File("f" + std::to_string(++count) + ".tst");
        WriteFile(p, bytes);
        return p;
    }
    TempDir dir;
    std::unique_ptr<CImageTool> tool;
    int count = 0;
};

// The widths are chosen so that the last column often sits in a partly filled byte or just before
// padding: at 13 pixels of 1 bit, column 12 is in the second byte of a 4-byte row.
TEST_F(DecodePluginTest, CopiesEveryDepthAndReadsTheLastColumn) {
    const BitmapCase cases[] = {{"1-bit, 13 wide", 1, 13}, {"1-bit, 3 wide", 1, 3}, {"4-bit, odd", 4, 7},
                                {"4-bit, even", 4, 6},     {"8-bit, odd", 8, 5},    {"24-bit, odd", 24, 5}};
    for (const BitmapCase& c : cases) {
        for (bool topDown : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (topDown ? ", top-down" : ""));
            const int h = 3;
            const std::string p = Write(MakeTstp(c.bits, topDown ? 2 : 0, c.width, h, FullPalette(c.bits),
                                                 PatternRows(c.bits, c.width, h, topDown)));
            PixelImage image;
            ASSERT_EQ(tool->DecodePlugin(p, image), 1);
            EXPECT_EQ(image.width, c.width);
            EXPECT_EQ(image.height, h);
            EXPECT_EQ(image.bits, c.bits);
            const int stride = static_cast<int>(spi_stride(c.width, c.bits));
            // The size counts padded rows: 5 pixels of 24 bits take 15 bytes, padded to 16, so
            // three rows make 48.
            EXPECT_EQ(image.size, stride * h);
            EXPECT_EQ(image.Stride(), stride);
            EXPECT_NE(image.lockedBits, nullptr);
            // The pixels are the plug-in's own block, not a second copy of it.
            EXPECT_EQ(image.data, image.lockedBits);
            // The expected colours are the same for both storage orders, because y = 0 in GetPixel
            // means the top row however the bitmap is stored.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < c.width; ++x) {
                    const ColourWord want =
                        c.bits == 24 ? PatternColour(x, y) : PaletteEntry(PatternIndex(c.bits, x, y));
                    ASSERT_EQ(GetPixel(image, x, y), want) << "at " << x << "," << y;
                }
        }
    }
}

TEST_F(DecodePluginTest, TakesTheClaimedSizeFromTheBudgetAndStopsOnCancel) {
    DecodeBudget budget(1 << 20);
    std::atomic<int> cancel{0};
    DecodeLimits limits;
    limits.cancel = &cancel;
    limits.budget = &budget;
    // The limits hold a pointer to the flag, so setting cancel later reaches the tool without
    // another SetLimits call.
    tool->SetLimits(limits);
    const std::string p = Write(MakeTstp(24, 0, 40, 30, {}, PatternRows(24, 40, 30, false)));
    PixelImage image;
    ASSERT_EQ(tool->DecodePlugin(p, image), 1);
    // Taken before the decode, from the size the plug-in announced.
    EXPECT_GE(budget.Peak(), 40u * 30u * 3u);
    image.Release();
    tool->ReleaseBudget();
    cancel = 1;
    EXPECT_EQ(tool->DecodePlugin(p, image), 0);
    EXPECT_TRUE(image.Empty());
}

TEST_F(DecodePluginTest, ShortPaletteIsCompletedWithBlack) {
    // Only two entries handed over for an 8-bit bitmap that uses index 200.
    std::vector<std::uint8_t> rows = {0, 1, 200, 0};
    // Three one-byte indices and one padding byte form the row. The first two pixels prove that
    // the supplied entries are kept; the third has no entry of its own and must read as black.
    const std::string p = Write(MakeTstp(8, 1, 3, 1, {MakeColour(1, 2, 3), MakeColour(4, 5, 6)}, rows));
    PixelImage image;
    ASSERT_EQ(tool->DecodePlugin(p, image), 1);
    EXPECT_EQ(GetPixel(image, 0, 0), MakeColour(1, 2, 3));
    EXPECT_EQ(GetPixel(image, 1, 0), MakeColour(4, 5, 6));
    EXPECT_EQ(GetPixel(image, 2, 0), MakeColour(0, 0, 0));
}

TEST_F(DecodePluginTest, FailureLeavesAnEmptyImage) {
    PixelImage image;
    // Starts from a filled image, so the failures below have to clear an earlier picture and
    // cannot pass just because the image was empty all along.
    ASSERT_EQ(tool->DecodePlugin(Write(SolidTstp(1, 2, 3)), image), 1);
    ASSERT_FALSE(image.Empty());
    const struct {
        const char* name;
        std::vector<std::uint8_t> file;
    } bad[] = {
        {"bits block too short", MakeTstp(24, 4, 2, 2, {}, PatternRows(24, 2, 2, false))},
        {"16-bit bitmap", MakeTstp(16, 0, 2, 2, {}, std::vector<std::uint8_t>(8, 0))},
        {"zero width", MakeTstp(24, 0, 0, 2, {}, {})},
        {"not a picture", std::vector<std::uint8_t>{'n', 'o', 'p', 'e'}},
    };
    // The 16-bit case has its full 8 bytes of rows, so it is the depth that is refused and not the
    // size. Each round ends with a good decode, which also refills the image for the next bad
    // file.
    for (const auto& b : bad) {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(tool->DecodePlugin(Write(b.file), image), 0);
        EXPECT_TRUE(image.Empty());
        EXPECT_EQ(image.lockedInfo, nullptr);
        EXPECT_EQ(image.infoHandle, nullptr);
        EXPECT_EQ(image.bitsHandle, nullptr);
        ASSERT_EQ(tool->DecodePlugin(Write(SolidTstp(1, 2, 3)), image), 1) << "and the next decode works";
    }
}

}  // namespace
}  // namespace tessara
