// SPDX-License-Identifier: MIT
#include "exif/ExifContainer.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tessara {
namespace {

// Locates the TIFF data of a picture's Exif inside PNG, WebP and ISO base media files held in
// memory. The leading bytes choose the container, and its walker then steps through chunks or asks
// libheif for the metadata item. The walkers rely on the length checks made with that choice, so
// they must not run on unrecognised bytes. What they find goes through TakeTiff into the caller's
// vector, which is emptied beforehand and stays empty when a walker gives up.
std::uint32_t Be32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

std::uint32_t Le32(const unsigned char* p) {
    return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

// Some writers keep the JPEG segment's "Exif\0\0" in front of the TIFF data.
void TakeTiff(const unsigned char* p, std::size_t n, std::vector<unsigned char>& tiff) {
    // TIFF offsets count from the byte-order mark, so the prefix has to go before anything
    // resolves an offset.
    if (n >= 6 && std::memcmp(p, "Exif\0\0", 6) == 0) {
        p += 6;
        n -= 6;
    }
    tiff.assign(p, p + n);
}

void PngExif(const unsigned char* data, std::size_t n, std::vector<unsigned char>& tiff) {
    // Chunks: length (big-endian), type, data, CRC.
    for (std::size_t pos = 8; n - pos >= 12;) {
        const std::uint32_t length = Be32(data + pos);
        const unsigned char* type = data + pos + 4;
        // The 12 bytes are length, type and CRC. Comparing with what remains keeps pos at or below
        // n, so the unsigned n - pos in the loop condition cannot wrap. With n = 100 and pos = 8,
        // a length up to 80 passes.
        if (length > n - pos - 12) return;
        if (std::memcmp(type, "eXIf", 4) == 0) return TakeTiff(data + pos + 8, length, tiff);
        if (std::memcmp(type, "IEND", 4) == 0) return;
        pos += 12 + std::size_t(length);
    }
}

// The RIFF size counts from byte 8, hence the 8 added to it. Bytes beyond that end are ignored,
// and a truncated file is walked up to n.
void WebpExif(const unsigned char* data, std::size_t n, std::vector<unsigned char>& tiff) {
    // RIFF size, "WEBP", then chunks: FourCC, size (little-endian), data padded to even.
    const std::size_t end = std::min<std::size_t>(n, 8 + std::size_t(Le32(data + 4)));
    for (std::size_t pos = 12; end >= pos + 8;) {
        const std::uint32_t length = Le32(data + pos + 4);
        if (length > end - pos - 8) return;
        if (std::memcmp(data + pos, "EXIF", 4) == 0) return TakeTiff(data + pos + 8, length, tiff);
        // The pad byte is not part of the stored size: a length of 5 advances by 8 + 5 + 1 = 14.
        pos += 8 + std::size_t(length) + (length & 1);
    }
}

// The Exif item of an image: a 4-byte offset to the TIFF header, then the data.
bool ImageExif(heif_image_handle* image, std::vector<unsigned char>& tiff) {
    heif_item_id id = 0;
    // There is room for one ID, so an image with several Exif blocks gives its first.
    if (heif_image_handle_get_list_of_metadata_block_IDs(image, "Exif", &id, 1) != 1) return false;
    const std::size_t size = heif_image_handle_get_metadata_size(image, id);
    if (size < 4) return false;
    std::vector<unsigned char> item(size);
    if (heif_image_handle_get_metadata(image, id, item.data()).code != heif_error_Ok) return false;
    const std::uint32_t offset = Be32(item.data());
    // The offset counts from the byte after itself: 6 skips an "Exif\0\0" prefix and puts the TIFF
    // header at byte 10 of the item.
    if (offset > size - 4) return false;
    TakeTiff(item.data() + 4 + offset, size - 4 - offset, tiff);
    return true;
}

void HeifExif(const unsigned char* data, std::size_t n, std::vector<unsigned char>& tiff) {
    // The static runs heif_init once, even with several threads, and a failure is remembered for
    // later calls.
    static const bool initialised = heif_init(nullptr).code == heif_error_Ok;
    if (!initialised) return;
    heif_context* context = heif_context_alloc();
    if (!context) return;
    // The context refers to data without copying it, so data must outlive heif_context_free below.
    if (heif_context_read_from_memory_without_copy(context, data, n, nullptr).code == heif_error_Ok) {
        // The primary image first, then the other top-level images.
        std::vector<heif_item_id> ids;
        heif_item_id primary = 0;
        if (heif_context_get_primary_image_ID(context, &primary).code == heif_error_Ok) ids.push_back(primary);
        const int count = heif_context_get_number_of_top_level_images(context);
        if (count > 0) {
            std::vector<heif_item_id> all(static_cast<std::size_t>(count));
            all.resize(static_cast<std::size_t>(heif_context_get_list_of_top_level_image_IDs(context, all.data(), count)));
            for (heif_item_id id : all)
                if (ids.empty() || id != ids.front()) ids.push_back(id);
        }
        for (heif_item_id id : ids) {
            heif_image_handle* image = nullptr;
            if (heif_context_get_image_handle(context, id, &image).code != heif_error_Ok) continue;
            const bool found = ImageExif(image, tiff);
            heif_image_handle_release(image);
            if (found) break;
        }
    }
    heif_context_free(context);
}

enum class Container { kNone, kPng, kWebp, kHeif };

// Other ISO media, such as MP4, also count as kHeif; tiff stays empty when libheif rejects them.
Container ContainerOf(const unsigned char* data, std::size_t n) {
    if (n >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0) return Container::kPng;
    if (n >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0) return Container::kWebp;
    // ISO base media files begin with their "ftyp" box.
    if (n >= 12 && std::memcmp(data + 4, "ftyp", 4) == 0) return Container::kHeif;
    return Container::kNone;
}

}  // namespace

bool IsContainerFile(const unsigned char* data, std::size_t n) { return ContainerOf(data, n) != Container::kNone; }

bool ContainerExif(const unsigned char* data, std::size_t n, std::vector<unsigned char>& tiff) {
    tiff.clear();
    switch (ContainerOf(data, n)) {
    // The result is true even when the walker found nothing, which tells the caller that the
    // format was recognised.
    case Container::kPng: PngExif(data, n, tiff); return true;
    case Container::kWebp: WebpExif(data, n, tiff); return true;
    case Container::kHeif: HeifExif(data, n, tiff); return true;
    case Container::kNone: break;
    }
    return false;
}

}  // namespace tessara
