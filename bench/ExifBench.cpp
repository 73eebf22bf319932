// SPDX-License-Identifier: MIT
// Exif reader throughput: camera files with large image data after the Exif
// segment, and a hostile file whose 65535 entries all name one large value.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "exif/ExifReader.h"

using tessara::ExifReader;
using tessara::ExifRecord;

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& b, std::uint16_t v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}

// Intel TIFF: IFD0 with `entries` copies of ImageDescription, each naming the
// same `valueBytes` long text placed after the IFD.
Bytes Tiff(std::uint32_t entries, std::uint32_t valueBytes) {
    Bytes b{'I', 'I'};
    Put16(b, 42);
    Put32(b, 8);
    Put16(b, std::uint16_t(entries));
    const std::uint32_t data = 8 + 2 + 12 * entries + 4;
    for (std::uint32_t i = 0; i < entries; ++i) {
        Put16(b, i + 1 == entries ? 0x010F : 0x010E);
        Put16(b, 2);
        Put32(b, valueBytes);
        Put32(b, data);
    }
    Put32(b, 0);
    for (std::uint32_t i = 0; i < valueBytes; ++i) b.push_back(std::uint8_t('A' + i % 26));
    return b;
}

// SOI, APP1 with a small camera-like TIFF, then `imageBytes` of scan data.
Bytes CameraJpeg(std::size_t imageBytes) {
    const Bytes tiff = Tiff(12, 32);
    Bytes b{0xFF, 0xD8, 0xFF, 0xE1};
    const std::size_t len = tiff.size() + 8;
    b.push_back(std::uint8_t(len >> 8));
    b.push_back(std::uint8_t(len));
    for (char c : std::string("Exif\0\0", 6)) b.push_back(std::uint8_t(c));
    b.insert(b.end(), tiff.begin(), tiff.end());
    for (std::size_t i = 0; i < imageBytes; ++i) b.push_back(std::uint8_t(i * 131 + 7));
    b.push_back(0xFF);
    b.push_back(0xD9);
    return b;
}

void BM_ReadCameraBytes(benchmark::State& state) {
    ExifReader reader(TESSARA_TAG_TABLE);
    const Bytes file = CameraJpeg(std::size_t(state.range(0)));
    for (auto _ : state) {
        ExifRecord r;
        benchmark::DoNotOptimize(reader.ReadExifBytes(file.data(), file.size(), r));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file.size()));
}
BENCHMARK(BM_ReadCameraBytes)->Arg(64 << 10)->Arg(4 << 20)->Arg(32 << 20)->Unit(benchmark::kMillisecond);

void BM_ReadCameraFile(benchmark::State& state) {
    ExifReader reader(TESSARA_TAG_TABLE);
    const Bytes file = CameraJpeg(std::size_t(state.range(0)));
    char name[] = "/tmp/tessara-exif-bench-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0 || ::write(fd, file.data(), file.size()) != ssize_t(file.size())) {
        state.SkipWithError("cannot write the temporary file");
        return;
    }
    ::close(fd);
    for (auto _ : state) {
        ExifRecord r;
        std::int64_t size = 0;
        benchmark::DoNotOptimize(reader.ReadExif(name, r, size));
    }
    ::unlink(name);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file.size()));
}
BENCHMARK(BM_ReadCameraFile)->Arg(4 << 20)->Arg(32 << 20)->Unit(benchmark::kMillisecond);

// 65535 entries naming the same value of range(0) bytes: the value is
// converted once, not once per entry.
void BM_HostileRepeatedValue(benchmark::State& state) {
    ExifReader reader(TESSARA_TAG_TABLE);
    const Bytes file = Tiff(65535, std::uint32_t(state.range(0)));
    for (auto _ : state) {
        ExifRecord r;
        benchmark::DoNotOptimize(reader.ReadExifBytes(file.data(), file.size(), r));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file.size()));
}
BENCHMARK(BM_HostileRepeatedValue)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
