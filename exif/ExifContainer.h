// SPDX-License-Identifier: MIT
// Exif kept where a container format puts it rather than in a JPEG segment:
// the PNG eXIf chunk, the WebP EXIF chunk and the HEIF/AVIF Exif item.
#pragma once

#include <cstddef>
#include <vector>

namespace tessara {

// Whether the first bytes (12 are enough) are those of a PNG, WebP (RIFF) or
// HEIF/AVIF (ISO base media) file.
bool IsContainerFile(const unsigned char* data, std::size_t n);

// True when the bytes are a PNG, WebP (RIFF) or HEIF/AVIF (ISO base media)
// file; tiff then receives the TIFF data of its Exif, empty when it holds none
// or its structure cannot be read. False for every other file.
bool ContainerExif(const unsigned char* data, std::size_t n, std::vector<unsigned char>& tiff);

}  // namespace tessara
