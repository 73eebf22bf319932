// SPDX-License-Identifier: MIT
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
/* Picture information: 26 bytes, packed without gaps. GetPictureInfo fills
 * it; the host zeroes it before the call. The text-information field is a
 * 32-bit slot kept for the record's size: plug-ins set it to 0 (no text
 * information is handed over on this platform, and the host never frees it). */
typedef struct spi_picture_info {
    int32_t left;          /* position of the picture on its canvas, usually 0 */
    int32_t top;
    int32_t width;         /* pixels */
    int32_t height;        /* pixels */
    uint16_t x_density;    /* pixels per inch, 0 when unknown */
    uint16_t y_density;
    int16_t colour_depth;  /* bits per pixel of the stored picture */
    uint32_t text_info;    /* always 0 */
} spi_picture_info;

/* Bitmap information header, 40 bytes, followed in the same block by the
 * palette: one spi_rgb_quad per colour, 2^bit_count entries for 1-, 4- and
 * 8-bit bitmaps, none for 24-bit ones. */
typedef struct spi_bitmap_info_header {
    uint32_t size;          /* 40: the palette starts this many bytes after the header's start */
    int32_t width;
    int32_t height;         /* positive: rows bottom-up */
    uint16_t planes;        /* 1 */
    uint16_t bit_count;     /* 1, 4, 8 or 24 */
    uint32_t compression;   /* 0 */
    uint32_t size_image;    /* bytes of the bits block's rows, or 0 */
    int32_t x_pels_per_meter;
    int32_t y_pels_per_meter;
    uint32_t clr_used;      /* palette entries in use, 0 = 2^bit_count */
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

#ifdef __cplusplus
static_assert(sizeof(spi_picture_info) == 26, "picture information is 26 bytes");
static_assert(sizeof(spi_bitmap_info_header) == 40, "bitmap information header is 40 bytes");
static_assert(sizeof(spi_rgb_quad) == 4, "palette entry is 4 bytes");
#else
_Static_assert(sizeof(spi_picture_info) == 26, "picture information is 26 bytes");
_Static_assert(sizeof(spi_bitmap_info_header) == 40, "bitmap information header is 40 bytes");
_Static_assert(sizeof(spi_rgb_quad) == 4, "palette entry is 4 bytes");
#endif

/* Bytes of one bitmap row: pixels padded to a multiple of 4 bytes. */
static inline uint64_t spi_stride(int64_t width, int bit_count) {
    return (uint64_t)((width * bit_count + 31) / 32) * 4;
}

/* Progress callback: return non-zero to stop the decode. */
typedef int32_t (*spi_progress_callback)(int32_t done, int32_t total, intptr_t user);

/* ---- Entry points ------------------------------------------------------- */

/* A plug-in exports these names with C linkage (extern "C", default
 * visibility). GetPluginInfo is required; the host looks up the others and
 * calls IsSupported, GetPicture and GetPictureInfo. GetPreview,
 * GetArchiveInfo, GetFileInfo, GetFile and ConfigurationDlg are looked up
 * but never called; an image plug-in need not export them.
 *
 *   int32_t GetPluginInfo(int32_t infono, char* buf, int32_t buflen);
 *       Copies text number infono into buf (at most buflen bytes, NUL
 *       terminated when room is left) and returns the number of characters
 *       written; 0 = no such text.
 *         0        the version string, 4 characters: "00IN" for an image
 *                  import plug-in (the only kind the host keeps)
 *         1        the plug-in's name and copyright
 *         2k + 2   the file name patterns of format k, e.g. "*.tif;*.tiff"
 *         2k + 3   the description of format k, e.g. "TIFFファイル"
 *       Formats are numbered 0, 1, 2, ... without gaps: the host stops at the
 *       first pattern number that answers 0.
 *
 *   int32_t IsSupported(const char* filename, const void* dw);
 *       dw points at the first 2,048 bytes of the file (bytes past the end
 *       of a shorter file are zero). Returns 1 exactly when the plug-in can
 *       decode the file; decide by content, not by the name.
 *
 *   int32_t GetPictureInfo(const char* buf, int64_t len, uint32_t flag,
 *                          spi_picture_info* info);
 *   int32_t GetPicture(const char* buf, int64_t len, uint32_t flag,
 *                      spi_hlocal* pHBInfo, spi_hlocal* pHBm,
 *                      spi_progress_callback cb, intptr_t lData);
 *       (flag & 7) == 0: buf is a file path and len the offset in the file
 *       where the picture starts (0, or 128 for a file behind a 128-byte
 *       header). (flag & 7) == 1: buf points at len bytes in memory.
 *       GetPicture allocates two blocks with spi_local_alloc: *pHBInfo holds
 *       an spi_bitmap_info_header and its palette, *pHBm the rows, bottom-up,
 *       each padded to spi_stride(width, bit_count) bytes. The blocks belong
 *       to the caller, which frees them with spi_local_free. cb may be null;
 *       when it returns non-zero the decode stops with SPI_ABORT. On any
 *       result other than SPI_OK no block is handed over.
 *
 *   int32_t GetPreview(same arguments as GetPicture);
 *   int32_t GetArchiveInfo(const char* buf, int64_t len, uint32_t flag, spi_hlocal* lphInf);
 *   int32_t GetFileInfo(const char* buf, int64_t len, const char* filename, uint32_t flag, void* lpInfo);
 *   int32_t GetFile(const char* src, int64_t len, char* dest, uint32_t flag,
 *                   spi_progress_callback cb, intptr_t lData);
 *   int32_t ConfigurationDlg(void* parent, int32_t fnc);
 *
 * Several hosts may load the same plug-in into one process (the loads are
 * counted), and decodes may run in several threads at once: a plug-in keeps
 * no mutable global state. It must never exit the process or throw.
 */

typedef int32_t (*spi_get_plugin_info_fn)(int32_t infono, char* buf, int32_t buflen);
typedef int32_t (*spi_is_supported_fn)(const char* filename, const void* dw);
typedef int32_t (*spi_get_picture_info_fn)(const char* buf, int64_t len, uint32_t flag, spi_picture_info* info);
typedef int32_t (*spi_get_picture_fn)(const char* buf, int64_t len, uint32_t flag, spi_hlocal* pHBInfo,
                                      spi_hlocal* pHBm, spi_progress_callback cb, intptr_t lData);
typedef int32_t (*spi_get_preview_fn)(const char* buf, int64_t len, uint32_t flag, spi_hlocal* pHBInfo,
                                      spi_hlocal* pHBm, spi_progress_callback cb, intptr_t lData);
typedef int32_t (*spi_get_archive_info_fn)(const char* buf, int64_t len, uint32_t flag, spi_hlocal* lphInf);
typedef int32_t (*spi_get_file_info_fn)(const char* buf, int64_t len, const char* filename, uint32_t flag,
                                        void* lpInfo);
typedef int32_t (*spi_get_file_fn)(const char* src, int64_t len, char* dest, uint32_t flag,
                                   spi_progress_callback cb, intptr_t lData);
typedef int32_t (*spi_configuration_dlg_fn)(void* parent, int32_t fnc);

/* Input kinds in the low three bits of flag. */
#define SPI_INPUT_FILE 0
#define SPI_INPUT_MEMORY 1

/* Results of GetPicture and GetPictureInfo. */
#define SPI_NOT_IMPLEMENTED (-1)
#define SPI_OK 0
#define SPI_ABORT 1          /* stopped by the progress callback */
#define SPI_NOT_SUPPORTED 2  /* not a file of this plug-in's format */
#define SPI_BROKEN_DATA 3    /* damaged or truncated data, or too large */
#define SPI_NO_MEMORY 4
#define SPI_MEMORY_ERROR 5
#define SPI_FILE_READ_ERROR 6
#define SPI_INTERNAL_ERROR 8

/* Plug-ins export with this in front of each entry point. */
#if defined(__GNUC__)
#define SPI_EXPORT __attribute__((visibility("default")))
#else
#define SPI_EXPORT
#endif

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* TESSARA_SPI_H */
