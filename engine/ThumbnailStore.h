// SPDX-License-Identifier: MIT
// The 116x116 thumbnail cells of a run, kept compressed: the frame and the
// black margins are redrawn, only the picture area is stored (as JPEG).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "imageio/PixelImage.h"

namespace tessara {

class ThumbnailStore {
public:
    using Encoded = std::vector<std::uint8_t>;

    // Draws the source into a cell (as DrawThumbnail does) and compresses it.
    static Encoded Encode(const PixelImage& source);
    // Compresses a drawn cell whose picture area has the margins xoff, yoff.
    static Encoded EncodeCell(const PixelImage& cell, int xoff, int yoff);
    // Rebuilds a 116x116 top-down cell; false when the bytes are damaged.
    static bool Decode(const Encoded& encoded, PixelImage& cell);

    // Empties the store and gives its memory back.
    void Clear();
    // Copies the cell in: the cells are kept packed in large blocks of the
    // store's own, so that a run's many small cells neither scatter over the
    // heaps of the threads that made them nor keep them from being returned.
    void Append(const Encoded& encoded);
    int Count() const { return static_cast<int>(m_cells.size()); }
    // Cell k into a 116x116 top-down 24-bit image (allocated when needed).
    bool Get(int k, PixelImage& cell) const;
    // The compressed bytes of cell k (empty when there is none).
    Encoded Bytes(int k) const;
    // Bytes the store holds (blocks and index).
    std::size_t MemoryBytes() const { return m_bytes + m_cells.capacity() * sizeof(Cell); }

private:
    static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
    static bool DecodeBytes(const std::uint8_t* bytes, std::size_t size, PixelImage& cell);
    struct Cell {
        const std::uint8_t* bytes;
        std::size_t size;
    };
    std::vector<std::unique_ptr<std::uint8_t[]>> m_blocks;
    std::size_t m_blockUsed = 0;  // bytes used of the last block
    std::size_t m_blockSize = 0;  // size of the last block
    std::vector<Cell> m_cells;
    std::size_t m_bytes = 0;  // bytes of the blocks
};

}  // namespace tessara
