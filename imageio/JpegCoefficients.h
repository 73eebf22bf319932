// SPDX-License-Identifier: MIT
// A JPEG taken from its quantised coefficients instead of its rows: the
// decoder reads every block (the entropy decoding that no exact decode can
// skip) and hands the coefficient arrays to a sink that reconstructs only the
// pixels it needs.
#pragma once

#include <cstddef>
#include <cstdio>

#include "imageio/ImageTool.h"

struct jpeg_decompress_struct;
struct jvirt_barray_control;

namespace tessara {

// Room for a picture's coefficient arrays that stays from one picture to the
// next: decoding many pictures maps it once at the largest size met, and it
// goes back to the system as a whole with its owner (memory the allocator
// took for each picture would stay with the decoding thread's heap).
class CoefficientMemory {
public:
    CoefficientMemory() = default;
    CoefficientMemory(const CoefficientMemory&) = delete;
    CoefficientMemory& operator=(const CoefficientMemory&) = delete;
    ~CoefficientMemory();
    // At least bytes of room; null when none can be had. Its contents are
    // zero when fresh is set, else what the last user left.
    void* Room(std::size_t bytes, bool& fresh);
    // Gives the room back when it is larger than most.
    void Keep(std::size_t most);
    std::size_t Size() const { return m_size; }

private:
    void Release();
    void* m_data = nullptr;
    std::size_t m_size = 0;
};

class JpegCoefficientSink {
public:
    virtual ~JpegCoefficientSink() = default;
    // Where the coefficient arrays of the pictures given to this sink live.
    CoefficientMemory& Memory() { return m_memory; }
    // Whether the sink reproduces this picture (its header has been read).
    virtual bool Accepts(const jpeg_decompress_struct& cinfo) = 0;
    // Every block of a whole picture; false when its pixels cannot be
    // reproduced after all, and the picture is decoded in full instead.
    virtual bool Take(jpeg_decompress_struct& cinfo, jvirt_barray_control** arrays) = 0;

private:
    CoefficientMemory m_memory;
};

// DecodeJpegRows, except that a picture the coefficient sink accepts is given
// to it and never to the row sink's Row (Begin is called either way). The
// same result, limits and budget; the coefficient arrays are taken from the
// budget, and only a room of a few megapixels' coefficients stays with the
// sink between pictures. A picture given back is decoded again from the
// stream's starting position (the stream must be seekable for that; otherwise 0).
int DecodeJpegSampled(std::FILE* file, JpegRowSink& rows, JpegCoefficientSink& coefficients,
                      const DecodeLimits& limits = {});

}  // namespace tessara
