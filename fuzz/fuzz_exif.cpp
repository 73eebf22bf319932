// SPDX-License-Identifier: MIT
// Exif reader on arbitrary file contents.
#include <cstddef>
#include <cstdint>

#include "exif/ExifCondition.h"
#include "exif/ExifReader.h"

// Parses the input as Exif data, then exercises what came out: each tag table entry is looked up
// and the record is matched against many conditions, with a trap on an unexpected result code.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static tessara::ExifReader reader(TESSARA_TAG_TABLE);
    tessara::ExifRecord record;
    const int result = reader.ReadExifBytes(data, size, record);
    if (result != tessara::kExifNone && result != tessara::kExifFound) __builtin_trap();
    for (const tessara::ExifTagEntry& e : reader.TagTable()) {
        (void)reader.GetTagValue(e.tag);
        (void)tessara::InfoListValue(e.tag, e.value);
    }
    (void)record.dateTaken.Year();
    // Eight kinds by three texts give 24 conditions; both date bounds are the record's own date.
    for (int kind = 0; kind <= 7; ++kind) {
        for (const char* text : {"1/125", "1", " nikon "}) {
            const tessara::ExifCondition c = tessara::MakeExifCondition(kind, text, record.dateTaken, record.dateTaken);
            (void)tessara::ExifMatchState(result, record, c);
        }
    }
    return 0;
}
