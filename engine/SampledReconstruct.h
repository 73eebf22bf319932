// SPDX-License-Identifier: MIT
// Rebuilds chosen pixels of a JPEG from its quantised coefficients, equal to
// what libjpeg-turbo's accurate defaults give for the whole picture: the
// integer IDCT with its range limiting, fancy (triangle) upsampling with its
// edge rules, and the YCbCr tables of its colour conversion, to blue-green-red.
// Only the rows of samples those pixels read are reconstructed, at every
// column of the blocks that hold a column read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct jpeg_decompress_struct;
struct jvirt_barray_control;

namespace tessara {

// The pixels (cols[j], rows[i]) of the picture, written as BGR at
// dst + i * stride + 3 * j. Rows and columns are non-decreasing.
struct SampleGrid {
    const int* rows = nullptr;
    int rowCount = 0;
    const int* cols = nullptr;
    int colCount = 0;
    std::uint8_t* dst = nullptr;
    std::size_t stride = 0;
};

// Whether the layout of a picture whose header was read is one rebuilt here:
// 8-bit greyscale, YCbCr or RGB, integral sampling factors.
bool SampledLayoutSupported(const jpeg_decompress_struct& cinfo);

// Buffers kept from picture to picture.
struct SampleScratch {
    // A grid's columns of one component taken by byte shuffles: for every 16
    // columns, the windows of 32 samples that hold them, by their first
    // window; where each window starts, and the shuffle of its bytes.
    struct Shuffles {
        std::vector<int> firstWindow, windowAt;
        std::vector<std::uint8_t> controls;
    };
    struct Component {
        // By component row, column and block column: where a sample needed
        // lies in the plane (only the entries of samples needed are valid).
        std::vector<int> rowOffset, colOffset, blockSlot;
        std::vector<int> rows, cols, blocks;  // ascending: rows, columns needed; their block columns
        std::vector<std::uint8_t> plane;      // the rows needed at every column of their blocks
        std::vector<int> order;               // the blocks of a row, by kind
        std::vector<std::uint8_t> upsampled;  // a plane row's samples upsampled
        Shuffles shuffles;
    } components[3];
    std::vector<std::uint8_t> marks;        // by component sample: whether a grid reads it
    std::vector<int> stamps;                // by block column or row: the last grid that reads it, plus one
    std::vector<std::size_t> blockCounts;   // by grid: the block rows, then the block columns it reads
    std::vector<int> taps;                  // a grid's columns: where each component's samples are read
    std::vector<std::uint8_t> line;         // a grid row of each component
};

// Fills the grids from the coefficient arrays of a whole picture. False when
// a block needed holds values for which the library's vector IDCT may differ
// from its plain code (far outside what an encoder produces); nothing is then
// promised of the grids.
bool ReconstructSamples(jpeg_decompress_struct& cinfo, jvirt_barray_control** arrays, const SampleGrid* grids,
                        int gridCount, SampleScratch& scratch);

// The instruction-set paths the block reconstruction can run on here, best
// first ("avx2", "sse2", "plain"); every one gives the same pixels. The best
// one runs by default, or the one the environment variable
// TESSARA_SAMPLE_KERNEL names when this machine has it.
std::vector<std::string> SampledReconstructPaths();
const char* SampledReconstructName();
// Switches to the path of that name (the default one for ""); false, and no
// change, when this machine cannot run it.
bool SelectSampledReconstruct(const std::string& name);

}  // namespace tessara
