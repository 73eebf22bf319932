// SPDX-License-Identifier: MIT
// Camera files of the shared test data; skipped when the folder is absent.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "exif/ExifReader.h"
#include "shell/FolderWalk.h"

using namespace tessara;

namespace {

// Runs the reader over real camera files in two ways: a table of chosen files whose decoded fields
// must equal fixed strings, and a sweep of the collected files that mostly checks the result code.
// Each test creates one reader and reuses it for its files, while the record and size start fresh
// per file, so state left in the reader by one file can surface as a wrong value in the next. The
// folder path ends in a slash because file names are appended to it directly.
const std::string kSamples = std::string(TESSARA_TESTDATA_DIR) + "/exif-samples/";

bool HaveSamples() {
    struct stat st {};
    return ::stat(kSamples.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An invalid date becomes the empty string, which is how a table row with an empty date says that
// no date is expected. Valid dates are zero-padded to 19 characters, such as "2008-05-30
// 15:56:01".
std::string Date(const OleDateTime& t) {
    if (!t.IsValid()) return "";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.Year(), t.Month(), t.Day(), t.Hour(), t.Minute(),
                  t.Second());
    return buf;
}

struct Expected {
    const char* file;
    const char* make;
    const char* model;
    const char* date;
    int flash;
    const char* iso;
    const char* exposure;
    const char* fNumber;
};

}  // namespace

TEST(ExifSamples, CameraValues) {
    if (!HaveSamples()) GTEST_SKIP() << "no " << kSamples;
    // The values ExifTool reads (-n) from the Exif blocks, written as the reader
    // writes them; -1: no flash value.
    const Expected expected[] = {
        {"Canon_40D.jpg", "Canon", "Canon EOS 40D", "2008-05-30 15:56:01", 9, "100", "1/160", "F7.1"},
        {"Fujifilm_FinePix_E500.jpg", "FUJIFILM", "FinePix E500", "2006-08-17 09:24:48", 16, "100", "1/80", "F2.9"},
        {"Nikon_D70.jpg", "NIKON CORPORATION", "NIKON D70", "2008-03-15 09:52:01", 0, "200", "1/200", "F9.0"},
        {"Olympus_C8080WZ.jpg", "OLYMPUS CORPORATION", "C8080WZ", "2006-10-22 15:44:29", 9, "50", "1/160", "F2.8"},
        {"Pentax_K10D.jpg", "PENTAX Corporation", "PENTAX K10D", "2008-05-04 16:47:24", 16, "200", "1/180", "F11.0"},
        {"Panasonic_DMC-FZ30.jpg", "Panasonic", "DMC-FZ30", "2008-07-16 11:33:20", 9, "100", "1/30", "F3.2"},
        {"Samsung_Digimax_i50_MP3.jpg", "Samsung Techwin", "<Digimax i50 MP3, Samsung #1 MP3>", "2006-08-15 17:50:57",
         16, "150", "1/6", "F3.5"},
        {"Sony_HDR-HC3.jpg", "SONY", "HDR-HC3", "2007-06-15 04:42:32", 9, "", "1/60", "F4.0"},
        {"Ricoh_Caplio_RR330.jpg", "Caplio", "RR330", "2004-08-31 19:52:58", 16, "100", "1/33", "F2.9"},
        {"Reconyx_HC500_Hyperfire.jpg", "", "", "", -1, "100", "1/55", ""},
        {"Fujifilm_FinePix6900ZOOM.jpg", "FUJIFILM", "FinePix6900ZOOM", "2001-02-19 06:40:05", 0, "100", "", "F4.0"},
        {"Canon_40D_photoshop_import.jpg", "", "", "", -1, "", "", ""},
        {"tests/87_OSError.jpg", "NIKON CORPORATION", "NIKON D70s", "2005-12-14 14:39:47", 0, "1000", "1/60", "F29.0"},
        {"invalid/corrupted.jpg", "OLYMPUS IMAGING CORP.", "u1020,S1020", "2015-09-08 11:02:17", 24, "80", "1/250",
         "F3.5"},
        {"heic/IMG_5195.HEIC", "Apple", "iPhone 11 Pro Max", "2021-04-11 15:47:53", 16, "32", "1/391", "F1.8"},
    };
    ExifReader reader(TESSARA_TAG_TABLE);
    for (const Expected& e : expected) {
        ExifRecord r;
        std::int64_t size = 0;
        // A failed read ends the whole test, since the checks below would compare a record that
        // was not filled; a wrong field only fails its own check.
        ASSERT_EQ(reader.ReadExif(kSamples + e.file, r, size), kExifFound) << e.file;
        EXPECT_GT(size, 0) << e.file;
        EXPECT_EQ(r.make, e.make) << e.file;
        EXPECT_EQ(r.model, e.model) << e.file;
        EXPECT_EQ(Date(r.dateTaken), e.date) << e.file;
        // The -1 keeps a missing flash value apart from 0, which is a real value in the Nikon_D70
        // row.
        EXPECT_EQ(r.flash.value_or(-1), e.flash) << e.file;
        EXPECT_EQ(r.isoSpeed, e.iso) << e.file;
        EXPECT_EQ(r.exposureTime, e.exposure) << e.file;
        // The call names a tag but no file, so it must come after this file's ReadExif and before
        // the next one.
        EXPECT_EQ(reader.GetTagValue("829D"), e.fNumber) << e.file;
    }
}

TEST(ExifSamples, EveryFileReadsOrIsRefused) {
    if (!HaveSamples()) GTEST_SKIP() << "no " << kSamples;
    std::vector<std::string> files;
    CollectFiles(files, kSamples, 1);
    ASSERT_FALSE(files.empty());
    ExifReader reader(TESSARA_TAG_TABLE);
    int withExif = 0;
    for (const std::string& f : files) {
        ExifRecord r;
        std::int64_t size = 0;
        const int result = reader.ReadExif(f, r, size);
        EXPECT_TRUE(result == kExifNone || result == kExifFound) << f;
        withExif += result == kExifFound;
        // Elsewhere a file may have no Exif data, but under these two folders finding none is a
        // failure.
        if (f.find("/heic/") != std::string::npos || f.find("/tiff/") != std::string::npos) {
            EXPECT_EQ(result, kExifFound) << f;
        }
    }
    // Without this, a reader that found nothing outside those two folders would still pass the
    // loop.
    EXPECT_GT(withExif, 20);
}
