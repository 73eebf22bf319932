// Exif reader on arbitrary file contents.
#include <cstddef>
#include <cstdint>

#include "exif/ExifCondition.h"
#include "exif/ExifReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static tessara::ExifReader reader(TESSARA_TAG_TABLE);
    tessara::ExifRecord record;
    const int result = reader.ReadExifBytes(data, size, record);
    if (result != tessara::kExifNone && result != tessara::kExifFound) __builtin_trap();
    for (const tessara::ExifTagEntry& e : reader.TagTable()) (void)reader.GetTagValue(e.tag);
    (void)record.dateTaken.Year();
    for (int kind = 0; kind <= 7; ++kind) {
        const tessara::ExifCondition c = tessara::MakeExifCondition(kind, "1/125", record.dateTaken, record.dateTaken);
        (void)tessara::ExifMatchState(result, record, c);
    }
    return 0;
}
