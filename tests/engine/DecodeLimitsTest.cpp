// SPDX-License-Identifier: MIT
// The decoder front against files that lie about themselves: missing end
// markers, cut data, read errors, sizes their data cannot hold, endless
// progressions, cancels, and inputs that are no regular files.
#include <gtest/gtest.h>

#include <jpeglib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "imageio/DecodeBudget.h"
#include "imageio/ImageTool.h"
#include "platform/InputFile.h"
#include "tests/engine/TestImages.h"

namespace tessara {
namespace {

using test::JpegKind;
using test::Rgb;
using test::TempDir;
using Bytes = std::vector<std::uint8_t>;

// Feeds the JPEG decoder, the input file opener and the decode budget with damaged, oversized or
// blocking input, and checks how far the work got as well as its result. Pictures are drawn from
// Pattern, encoded, and then edited as bytes: cut short, given a false size or extended with
// repeated scans. A CountingSink shows whether a decode reached Begin and how many rows it
// delivered, which separates an early refusal from a late failure. The budget test uses threads
// and sleeps to fix the order of its requests.
Rgb Pattern(int x, int y) { return Rgb{std::uint8_t(x * 7 + y), std::uint8_t(y * 5), std::uint8_t((x ^ y) * 3)}; }

Bytes MakeJpeg(const TempDir& dir, JpegKind kind, int w = 96, int h = 64) {
    const std::string path = dir.File("source.jpg");
    test::WriteJpeg(path, w, h, Pattern, 90, kind);
    return test::ReadFile(path);
}

// Offset of the last marker 0xFF code in the data.
std::size_t LastMarker(const Bytes& b, std::uint8_t code) {
    // The decrement in the condition makes the first index size - 2, so b[i + 1] stays in range.
    // The data must not be empty, or size - 1 wraps around. Searching from the back meets the last
    // scan before any header bytes, and entropy-coded data cannot imitate its marker, as a 0xFF
    // there is followed by a stuffed zero or a restart code.
    for (std::size_t i = b.size() - 1; i-- > 0;)
        if (b[i] == 0xFF && b[i + 1] == code) return i;
    return 0;
}

// Writes the bytes to a file first, because DecodeJpeg takes a path. A second call with the same
// name replaces the file of the first.
int Decode(const TempDir& dir, const Bytes& bytes, PixelImage& img, const std::string& name = "case.jpg") {
    test::WriteFile(dir.File(name), bytes);
    CImageTool tool(std::vector<std::string>{});
    return tool.DecodeJpeg(dir.File(name), img);
}

TEST(JpegEnd, OnlyAMissingEndMarkerIsForgiven) {
    TempDir dir;
    for (JpegKind kind : {JpegKind::Colour, JpegKind::Progressive}) {
        const Bytes whole = MakeJpeg(dir, kind);
        ASSERT_EQ(whole[whole.size() - 2], 0xFF);
        ASSERT_EQ(whole.back(), 0xD9);
        PixelImage full;
        ASSERT_EQ(Decode(dir, whole, full), 1);

        // Drops exactly the two bytes FF D9 checked above, so the picture data is complete and the
        // pixels must equal those of the whole file.
        const Bytes noEnd(whole.begin(), whole.end() - 2);
        PixelImage img;
        ASSERT_EQ(Decode(dir, noEnd, img), 1) << int(kind);
        ASSERT_EQ(img.size, full.size);
        EXPECT_EQ(std::memcmp(img.data, full.data, static_cast<std::size_t>(full.size)), 0) << int(kind);

        // Entropy-coded data cut short, and (progressive) the last scan missing altogether.
        const std::size_t lastScan = LastMarker(whole, 0xDA);
        // Cuts halfway between the last scan header and the end of the file: with the header at
        // 3000 of 5000 bytes, 4000 are kept.
        std::vector<Bytes> cut = {Bytes(whole.begin(), whole.begin() + (lastScan + whole.size()) / 2)};
        // Here the data stops cleanly between two scans, so nothing is cut in the middle; the
        // decoder has to notice that the progression is incomplete.
        if (kind == JpegKind::Progressive) cut.emplace_back(whole.begin(), whole.begin() + lastScan);
        for (const Bytes& b : cut) {
            EXPECT_EQ(Decode(dir, b, img), 0) << int(kind) << " cut at " << b.size();
            // img still held the picture decoded above, so a failed decode must also clear what
            // its target had before.
            EXPECT_EQ(img.data, nullptr);
        }
    }
}

// A stream that hands over its bytes and then fails (or ends) instead of giving the rest.
struct FailingStream {
    Bytes bytes;
    std::size_t pos = 0;
    bool failAtEnd = true;
};

// The FILE keeps a pointer to s and moves its pos, so s must outlive the stream and serves for one
// reading.
std::FILE* OpenFailing(FailingStream& s) {
    cookie_io_functions_t io{};
    io.read = [](void* c, char* buf, std::size_t n) -> ssize_t {
        auto* st = static_cast<FailingStream*>(c);
        // Bytes run out first, then the two endings differ: 0 is an ordinary end of file, -1 with
        // errno set makes stdio raise its error flag.
        if (st->pos == st->bytes.size()) {
            if (!st->failAtEnd) return 0;
            errno = EIO;
            return -1;
        }
        const std::size_t k = std::min(n, st->bytes.size() - st->pos);
        std::memcpy(buf, st->bytes.data() + st->pos, k);
        st->pos += k;
        return static_cast<ssize_t>(k);
    };
    return ::fopencookie(&s, "r", io);
}

// Accepts any picture and records what the decoder did with it. onRow may be left empty; if set,
// it runs inside the decode after the row has been counted, so it can act on a decode in progress.
struct CountingSink : JpegRowSink {
    int rows = 0;
    bool began = false;
    std::function<void(int)> onRow;
    bool Begin(int, int) override {
        began = true;
        return true;
    }
    void Row(int y, const std::uint8_t*) override {
        ++rows;
        if (onRow) onRow(y);
    }
};

TEST(JpegEnd, AReadErrorIsNoEndOfFile) {
    TempDir dir;
    const Bytes whole = MakeJpeg(dir, JpegKind::Colour);
    for (bool failAtEnd : {false, true}) {
        // Both rounds deliver the same bytes without the end marker. Only the way the stream stops
        // differs, so a decoder that took each short read for the end of the file would accept
        // both.
        FailingStream s{Bytes(whole.begin(), whole.end() - 2), 0, failAtEnd};
        std::FILE* f = OpenFailing(s);
        ASSERT_NE(f, nullptr);
        CountingSink sink;
        EXPECT_EQ(DecodeJpegRows(f, sink), failAtEnd ? 0 : 1) << failAtEnd;
        std::fclose(f);
    }
}

// SOF dimensions rewritten to w x h.
Bytes WithClaimedSize(Bytes b, int w, int h) {
    for (std::size_t i = 2; i + 9 < b.size(); ++i) {
        // C0, C2 and CA are the frame headers of baseline, progressive and arithmetic-coded
        // progressive files. After the marker come two bytes of length and one of precision, so
        // the height starts at i + 5 and the width at i + 7, high byte first: 12000 is written as
        // 2E E0.
        if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC2 || b[i + 1] == 0xCA)) {
            b[i + 5] = std::uint8_t(h >> 8);
            b[i + 6] = std::uint8_t(h);
            b[i + 7] = std::uint8_t(w >> 8);
            b[i + 8] = std::uint8_t(w);
            break;
        }
    }
    return b;
}

TEST(JpegBounds, APictureMustFitInItsData) {
    TempDir dir;
    struct Case {
        const char* what;
        Bytes bytes;
        int expected;
    };
    const Bytes small = MakeJpeg(dir, JpegKind::Colour);
    const Bytes smallProgressive = MakeJpeg(dir, JpegKind::Progressive);
    // A flat picture is the best a Huffman coder can do: it must still decode.
    test::WriteJpeg(dir.File("flat.jpg"), 2400, 1800, [](int, int) { return Rgb{90, 90, 90}; }, 50, JpegKind::Grey);
    test::WriteJpeg(dir.File("flatp.jpg"), 1200, 900, [](int, int) { return Rgb{90, 20, 200}; }, 50,
                    JpegKind::Progressive);
    // 12000 x 12000 is 1500 x 1500 = 2,250,000 blocks for one component, some 450 for each byte of
    // a 5 KB file. The flat pictures guard the other side: they compress very well but are honest,
    // so a stricter bound would wrongly refuse them.
    const std::vector<Case> cases = {
        {"12000 x 12000 claimed by 5 KB", WithClaimedSize(small, 12000, 12000), 0},
        {"progressive 12000 x 12000 claimed by 5 KB", WithClaimedSize(smallProgressive, 12000, 12000), 0},
        {"flat grey", test::ReadFile(dir.File("flat.jpg")), 1},
        {"flat progressive", test::ReadFile(dir.File("flatp.jpg")), 1},
    };
    for (const Case& c : cases) {
        // Refused before the sink (or the library) allocates anything for the picture.
        test::WriteFile(dir.File("case.jpg"), c.bytes);
        CountingSink sink;
        EXPECT_EQ(DecodeJpegRows(dir.File("case.jpg"), sink), c.expected) << c.what << ", " << c.bytes.size() << " bytes";
        // A result of 0 alone could also come from a decode that failed midway; began proves that
        // the sink was never asked to prepare for the picture.
        EXPECT_EQ(sink.began, c.expected == 1) << c.what;
    }
}

// A grey arithmetic-coded progressive file of w x h.
Bytes ArithmeticProgression(int w, int h) {
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &mem, &size);
    cinfo.image_width = static_cast<JDIMENSION>(w);
    cinfo.image_height = static_cast<JDIMENSION>(h);
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    // Both settings must follow jpeg_set_defaults, which resets the coding options, and precede
    // jpeg_start_compress, which acts on them.
    cinfo.arith_code = TRUE;
    jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) row[static_cast<std::size_t>(x)] = Pattern(x, y).g;
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The library allocated mem with malloc and leaves it to the caller, so the data is copied
    // into the vector before being freed.
    Bytes out(mem, mem + size);
    std::free(mem);
    return out;
}

// An arithmetic-coded progression buys a coefficient buffer of 128 bytes a
// block: a few KB may not claim hundreds of blocks for each of their bytes.
TEST(JpegBounds, AnArithmeticProgressionMustFitInItsData) {
    TempDir dir;
    // The root gives blocks per side, times 8 for pixels. A file of 5000 bytes would claim
    // sqrt(1,000,000) = 1000 blocks or 8000 pixels a side, and so 128 MB of coefficients.
    const Bytes real = ArithmeticProgression(320, 240);
    // About 200 blocks for each byte of the file.
    const int side = static_cast<int>(std::sqrt(static_cast<double>(real.size()) * 200)) * 8;
    const std::vector<std::pair<Bytes, int>> cases = {{real, 1}, {WithClaimedSize(real, side, side), 0}};
    for (const auto& [bytes, expected] : cases) {
        test::WriteFile(dir.File("case.jpg"), bytes);
        CountingSink sink;
        EXPECT_EQ(DecodeJpegRows(dir.File("case.jpg"), sink), expected) << bytes.size() << " bytes";
        EXPECT_EQ(sink.began, expected == 1) << "refused before the picture is allocated";
    }
}

// A grey progressive file of a DC scan and one AC scan (both at full
// precision), with the AC scan repeated: each repeat is allowed by the
// progression rules and costs a pass over every block.
Bytes RepeatedScans(int repeats) {
    constexpr int kSide = 256;
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &mem, &size);
    cinfo.image_width = cinfo.image_height = kSide;
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    // The fields are the component count, the component indexes, the first and last coefficient,
    // and the two bit positions of successive approximation. Coefficient 0 goes into the first
    // scan and 1 to 63 into the second; zero bit positions mean that no refinement scans follow.
    static const jpeg_scan_info kScans[] = {{1, {0, 0, 0, 0}, 0, 0, 0, 0}, {1, {0, 0, 0, 0}, 1, 63, 0, 0}};
    cinfo.scan_info = kScans;
    cinfo.num_scans = 2;
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<std::uint8_t> row(kSide);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) row[static_cast<std::size_t>(x)] = Pattern(x, y).r;
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    const Bytes whole(mem, mem + size);
    std::free(mem);
    // last points at the header of the AC scan and end stops before the end marker, so the range
    // between them is one whole scan. Its Huffman tables are defined ahead of that header and stay
    // in force, so the copies need none of their own.
    const std::size_t last = LastMarker(whole, 0xDA), end = whole.size() - 2;
    Bytes out(whole.begin(), whole.begin() + end);
    for (int i = 0; i < repeats; ++i) out.insert(out.end(), whole.begin() + last, whole.begin() + end);
    // The end marker left out above is put back, so that a refusal can come from the number of
    // scans and not from a missing end.
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
}

TEST(JpegBounds, ScansMayVisitTheBlocksOnlySoOften) {
    TempDir dir;
    PixelImage img;
    EXPECT_EQ(Decode(dir, RepeatedScans(3), img), 1);
    // 256 x 256 pixels are 1024 blocks, so 400 repeats ask for 409,600 further block visits from a
    // small picture.
    EXPECT_EQ(Decode(dir, RepeatedScans(400), img), 0);
}

TEST(JpegBounds, ACancelStopsTheDecodeInProgress) {
    TempDir dir;
    for (JpegKind kind : {JpegKind::Colour, JpegKind::Progressive}) {
        test::WriteFile(dir.File("big.jpg"), MakeJpeg(dir, kind, 64, 2048));
        std::atomic<int> cancel{0};
        DecodeLimits limits;
        // limits holds only the address of the flag, which the sink changes while the decode runs.
        limits.cancel = &cancel;
        CountingSink sink;
        sink.onRow = [&](int y) {
            if (y == 10) cancel = 1;
        };
        EXPECT_EQ(DecodeJpegRows(dir.File("big.jpg"), sink, limits), 0);
        // The decode need not stop on the very row that cancelled, but it must end long before the
        // 2048 rows of the picture.
        EXPECT_LT(sink.rows, 64) << int(kind);
        // With the flag set before the start, not a single row may arrive.
        cancel = 1;
        sink.rows = 0;
        EXPECT_EQ(DecodeJpegRows(dir.File("big.jpg"), sink, limits), 0);
        EXPECT_EQ(sink.rows, 0);
    }
}

TEST(InputFile, OnlyRegularFilesAndNeverBlocks) {
    TempDir dir;
    test::WriteFile(dir.File("plain"), {1, 2, 3});
    // Nobody opens this FIFO for writing, so a plain blocking open for reading would hang the
    // test.
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    struct stat st {};
    int fd = OpenInputFile(dir.File("plain"), &st);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(st.st_size, 3);
    ::close(fd);
    for (const std::string& name : {std::string("fifo"), std::string(""), std::string("missing")}) {
        // Cleared first, so that a nonzero value afterwards was set by this call and not left by
        // an earlier one.
        errno = 0;
        EXPECT_EQ(OpenInputFile(dir.File(name)), -1) << name;
        EXPECT_NE(errno, 0) << name;
    }
    // The decoders refuse the FIFO instead of waiting for a writer.
    CImageTool tool(std::vector<std::string>{});
    PixelImage img;
    EXPECT_EQ(CUtility::IsJpegFile(dir.File("fifo")), 0);
    EXPECT_EQ(tool.Decode(dir.File("fifo"), img), 0);
    EXPECT_EQ(tool.DecodePlugin(dir.File("fifo"), img), 0);
}

TEST(InputFile, PathsLongerThanPathMax) {
    TempDir dir;
    const std::string component(200, 'd');
    std::string path = dir.Path();
    int parent = ::open(dir.Path().c_str(), O_PATH | O_DIRECTORY);
    ASSERT_GE(parent, 0);
    // Each level adds 201 characters. The directories are made relative to the parent's
    // descriptor, since the kernel refuses a single path longer than PATH_MAX; closing each parent
    // after opening its child keeps one descriptor in hand.
    while (path.size() <= PATH_MAX + 100) {
        ASSERT_EQ(::mkdirat(parent, component.c_str(), 0700), 0);
        const int next = ::openat(parent, component.c_str(), O_PATH | O_DIRECTORY);
        ::close(parent);
        parent = next;
        path += "/" + component;
    }
    test::WriteJpeg(dir.File("j.jpg"), 16, 16, Pattern);
    const Bytes jpeg = test::ReadFile(dir.File("j.jpg"));
    const int out = ::openat(parent, "deep.jpg", O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(out, 0);
    ASSERT_EQ(::write(out, jpeg.data(), jpeg.size()), static_cast<ssize_t>(jpeg.size()));
    ::close(out);
    ::close(parent);
    path += "/deep.jpg";
    ASSERT_GT(path.size(), static_cast<std::size_t>(PATH_MAX));

    const int fd = OpenInputFile(path);
    EXPECT_GE(fd, 0);
    if (fd >= 0) ::close(fd);
    CImageTool tool(std::vector<std::string>{});
    PixelImage img;
    EXPECT_EQ(CUtility::IsJpegFile(path), 1);
    EXPECT_EQ(tool.DecodeJpeg(path, img), 1);
    // TempDir removes the tree; nftw copes with the depth.
}

TEST(DecodeBudget, InRequestOrderAndALargeRequestAlone) {
    DecodeBudget budget(100);
    ASSERT_TRUE(budget.Acquire(60, nullptr));
    std::atomic<int> granted{0};
    // 500 is larger than the budget: it waits until nothing else is held, and
    // the small request made after it waits behind it.
    std::thread large([&] {
        ASSERT_TRUE(budget.Acquire(500, nullptr));
        granted = 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        budget.Release(500);
    });
    // Gives the large request time to join the queue first; the order of the two requests is what
    // the test is about.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::thread small([&] {
        ASSERT_TRUE(budget.Acquire(10, nullptr));
        // 10 would fit beside the 60 already held, so granted could still be 0 here if small
        // requests were let past the waiting large one.
        EXPECT_EQ(granted.load(), 1);
        budget.Release(10);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(granted.load(), 0);
    budget.Release(60);
    large.join();
    small.join();
    // 500 shows that the large request was held alone: together with the 60 or the 10 the peak
    // would be 560 or 510.
    EXPECT_EQ(budget.Peak(), 500u);

    // A cancelled wait takes nothing and lets later requests through.
    std::atomic<int> cancel{0};
    // 90 + 50 exceeds 100, so the second request has to wait until it is cancelled.
    ASSERT_TRUE(budget.Acquire(90, nullptr));
    std::thread waiting([&] { EXPECT_FALSE(budget.Acquire(50, &cancel)); });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    cancel = 1;
    waiting.join();
    // 90 + 10 fills the budget exactly. If the cancelled request had kept its amount or its place
    // in the queue, this call would block for good.
    EXPECT_TRUE(budget.Acquire(10, nullptr));
}

}  // namespace
}  // namespace tessara
