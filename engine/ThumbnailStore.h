// The 116x116 thumbnail cells of a run, kept compressed: the frame and the
// black margins are redrawn, only the picture area is stored (as JPEG).
#pragma once

#include <cstdint>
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

    void Clear();
    void Append(Encoded encoded);
    int Count() const { return static_cast<int>(m_cells.size()); }
    // Cell k into a 116x116 top-down 24-bit image (allocated when needed).
    bool Get(int k, PixelImage& cell) const;
    // The compressed bytes of cell k (empty when there is none).
    const Encoded& Bytes(int k) const;
    // Bytes held by the compressed cells.
    std::size_t MemoryBytes() const { return m_bytes; }

private:
    std::vector<Encoded> m_cells;
    std::size_t m_bytes = 0;
};

}  // namespace tessara
