// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>

#include "exif/ExifReader.h"

namespace tessara {
namespace {

// /proc/self/mem is a regular file whose first page cannot be read (EIO): a
// read error, not the end of a file without Exif.
TEST(ExifReader, AReadErrorMakesTheFileUnreadable) {
    ExifReader reader(TESSARA_TAG_TABLE);
    ExifRecord record;
    std::int64_t size = -1;
    EXPECT_EQ(reader.ReadExif("/proc/self/mem", record, size), kExifOpenFailed);
}

}  // namespace
}  // namespace tessara
