// SPDX-License-Identifier: MIT
// The 116x116 thumbnail cells of a run, kept compressed: the frame and the
// black margins are redrawn, only the picture area is stored (as JPEG).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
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

    ThumbnailStore() = default;
    ~ThumbnailStore();
    ThumbnailStore(const ThumbnailStore&) = delete;
    ThumbnailStore& operator=(const ThumbnailStore&) = delete;

    // Empties the store and gives its memory back (and its file, if any).
    void Clear();
    // Beyond memoryBytes of blocks in memory, the oldest full blocks go to an
    // unnamed file in folder (made when missing), read back when asked for;
    // the cells stay in memory when no such file can be written. From the
    // next block on; an empty folder keeps every block in memory.
    void SpillTo(const std::string& folder, std::size_t memoryBytes);
    // Copies the cell in: the cells are kept packed in large blocks of the
    // store's own, so that a run's many small cells neither scatter over the
    // heaps of the threads that made them nor keep them from being returned.
    void Append(const Encoded& encoded);
    int Count() const { return static_cast<int>(m_cells.size()); }
    // Cell k into a 116x116 top-down 24-bit image (allocated when needed).
    bool Get(int k, PixelImage& cell) const;
    // The compressed bytes of cell k (empty when there is none, or when its
    // block cannot be read back).
    Encoded Bytes(int k) const;
    // Bytes the store holds in memory (blocks and index).
    std::size_t MemoryBytes() const {
        return m_memoryBytes + m_cells.capacity() * sizeof(Cell) + m_blocks.capacity() * sizeof(Block);
    }
    // Bytes of blocks written to the file.
    std::size_t SpilledBytes() const { return m_spilledBytes; }

private:
    static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
    static bool DecodeBytes(const std::uint8_t* bytes, std::size_t size, PixelImage& cell);
    // A block in memory (data), or written to the file at offset.
    struct Block {
        std::unique_ptr<std::uint8_t[]> data;
        std::size_t size = 0;
        std::uint64_t offset = 0;
    };
    struct Cell {
        std::uint32_t block;
        std::uint32_t at;  // offset in the block
        std::uint32_t size;
    };
    // The bytes of a cell: in its block, or read from the file into buffer.
    const std::uint8_t* CellBytes(const Cell& c, Encoded& buffer) const;
    void Spill();
    std::vector<Block> m_blocks;
    std::size_t m_blockUsed = 0;  // bytes used of the last block
    std::vector<Cell> m_cells;
    std::size_t m_memoryBytes = 0;   // bytes of the blocks in memory
    std::size_t m_spilledBytes = 0;  // bytes of the blocks in the file
    std::size_t m_firstInMemory = 0;  // blocks before it are in the file
    std::string m_spillFolder;
    std::size_t m_spillAbove = 0;
    int m_fd = -1;
    bool m_spillFailed = false;
};

}  // namespace tessara
