/* Tessara image plug-in interface ("*.spi" shared objects).
 *
 * A plug-in is a shared object that exports the entry points below with C
 * linkage. It hands the host its bitmap in local-memory blocks made with the
 * spi_local_* functions of this header, which are self-contained (they use
 * the C library's allocator), so a plug-in never links against the program.
 */
#ifndef TESSARA_SPI_H
#define TESSARA_SPI_H

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Local-memory blocks ------------------------------------------------ */

typedef void* spi_hlocal; /* a block handle; null = none */

typedef struct spi_local_block {
    uint64_t magic;  /* SPI_LOCAL_MAGIC while the block is alive */
    uint64_t size;   /* bytes usable after the header */
    int64_t locks;   /* lock count */
} spi_local_block;

#define SPI_LOCAL_MAGIC 0x53504C4F43414C31ull /* "SPLOCAL1" */

static inline spi_hlocal spi_local_alloc(uint64_t size) {
    if (size > (uint64_t)SIZE_MAX - sizeof(spi_local_block)) return NULL;
    spi_local_block* b = (spi_local_block*)calloc(1, sizeof(spi_local_block) + (size_t)size);
    if (!b) return NULL;
    b->magic = SPI_LOCAL_MAGIC;
    b->size = size;
    b->locks = 0;
    return (spi_hlocal)b;
}

static inline void* spi_local_lock(spi_hlocal h) {
    spi_local_block* b = (spi_local_block*)h;
    if (!b || b->magic != SPI_LOCAL_MAGIC) return NULL;
    b->locks++;
    return (void*)(b + 1);
}

static inline int spi_local_unlock(spi_hlocal h) {
    spi_local_block* b = (spi_local_block*)h;
    if (!b || b->magic != SPI_LOCAL_MAGIC || b->locks <= 0) return 0;
    return (int)--b->locks;
}

static inline uint64_t spi_local_size(spi_hlocal h) {
    spi_local_block* b = (spi_local_block*)h;
    return b && b->magic == SPI_LOCAL_MAGIC ? b->size : 0;
}

/* Frees the block; returns null on success (as the handle to keep). */
static inline spi_hlocal spi_local_free(spi_hlocal h) {
    spi_local_block* b = (spi_local_block*)h;
    if (!b) return NULL;
    if (b->magic != SPI_LOCAL_MAGIC) return h;
    b->magic = 0;
    free(b);
    return NULL;
}

/* ---- Records ------------------------------------------------------------ */

#pragma pack(push, 1)
/* Picture information: 26 bytes, packed. The text-information field is a
 * 32-bit slot kept for the record's size; plug-ins set it to 0. */
typedef struct spi_picture_info {
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
    uint16_t x_density;
    uint16_t y_density;
    int16_t colour_depth;
    uint32_t text_info;
} spi_picture_info;

/* Bitmap information header, 40 bytes, followed by the palette. */
typedef struct spi_bitmap_info_header {
    uint32_t size;          /* 40 */
    int32_t width;
    int32_t height;         /* positive: rows bottom-up */
    uint16_t planes;        /* 1 */
    uint16_t bit_count;     /* 1, 4, 8 or 24 */
    uint32_t compression;   /* 0 */
    uint32_t size_image;
    int32_t x_pels_per_meter;
    int32_t y_pels_per_meter;
    uint32_t clr_used;
    uint32_t clr_important;
} spi_bitmap_info_header;

/* Palette entry: blue, green, red, reserved. */
typedef struct spi_rgb_quad {
    uint8_t blue;
    uint8_t green;
    uint8_t red;
    uint8_t reserved;
} spi_rgb_quad;
#pragma pack(pop)

/* Progress callback: return non-zero to stop the decode. */
typedef int32_t (*spi_progress_callback)(int32_t done, int32_t total, intptr_t user);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* TESSARA_SPI_H */
