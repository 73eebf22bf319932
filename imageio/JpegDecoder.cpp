// SPDX-License-Identifier: MIT
// JPEG decoding with libjpeg-turbo's libjpeg API: the whole image, default
// accurate settings (islow IDCT, fancy upsampling, no scaling), row by row
// into a sink.
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "imageio/ImageTool.h"
#include "imageio/JpegCoefficients.h"
#include "imageio/JpegError.h"

// A picture's coefficient arrays as kept in a CoefficientMemory (the
// library's own type is opaque to its callers).
struct jvirt_barray_control {
    JBLOCKARRAY rows;  // a pointer per block row, once realized
    JDIMENSION rowCount, blocksPerRow, maxAccess;
    boolean preZero;
    jvirt_barray_control* next;
};

namespace tessara {

CoefficientMemory::~CoefficientMemory() { Release(); }

void CoefficientMemory::Release() {
    if (m_data) ::munmap(m_data, m_size);
    m_data = nullptr;
    m_size = 0;
}

void* CoefficientMemory::Room(std::size_t bytes, bool& fresh) {
    fresh = false;
    if (bytes <= m_size) return m_data;
    Release();
    constexpr std::size_t kStep = std::size_t{1} << 20;
    if (bytes > SIZE_MAX - kStep) return nullptr;
    const std::size_t size = (bytes + kStep - 1) / kStep * kStep;
    void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED) return nullptr;
    m_data = data;
    m_size = size;
    fresh = true;
    return m_data;
}

void CoefficientMemory::Keep(std::size_t most) {
    if (m_size > most) Release();
}

namespace {

// The coefficient room a sink keeps between pictures, beside the decode
// budget, which counts a picture's coefficients only while it is decoded:
// enough for a single scan of 4 MP in 4:2:0.
constexpr std::size_t kKeptCoefficientRoom = std::size_t{16} << 20;

// Puts the block arrays of a decompression in a CoefficientMemory: the memory
// manager's three methods for them are replaced while its own serve the rest.
// Every array is requested before the arrays are realized, once.
struct ArraysInMemory {
    explicit ArraysInMemory(CoefficientMemory& m) : memory(m) {}

    void Install(jpeg_decompress_struct& cinfo) {
        cinfo.client_data = this;
        realizeOthers = cinfo.mem->realize_virt_arrays;
        cinfo.mem->request_virt_barray = Request;
        cinfo.mem->realize_virt_arrays = Realize;
        cinfo.mem->access_virt_barray = Access;
    }

    static ArraysInMemory& Of(j_common_ptr cinfo) { return *static_cast<ArraysInMemory*>(cinfo->client_data); }

    static jvirt_barray_ptr Request(j_common_ptr cinfo, int pool, boolean preZero, JDIMENSION blocksPerRow,
                                    JDIMENSION rowCount, JDIMENSION maxAccess) {
        ArraysInMemory& self = Of(cinfo);
        if (pool != JPOOL_IMAGE) ERREXIT1(cinfo, JERR_BAD_POOL_ID, pool);
        if (self.realized) ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
        auto* a = static_cast<jvirt_barray_ptr>((*cinfo->mem->alloc_small)(cinfo, pool, sizeof(jvirt_barray_control)));
        *a = {nullptr, rowCount, blocksPerRow, maxAccess, preZero, self.arrays};
        self.arrays = a;
        return a;
    }

    static void Realize(j_common_ptr cinfo) {
        ArraysInMemory& self = Of(cinfo);
        self.realizeOthers(cinfo);
        if (self.realized) return;
        self.realized = true;
        std::uint64_t blocks = 0;
        for (jvirt_barray_ptr a = self.arrays; a; a = a->next)
            blocks += static_cast<std::uint64_t>(a->rowCount) * a->blocksPerRow;
        if (blocks > SIZE_MAX / sizeof(JBLOCK)) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 10);
        bool zeroed = false;
        auto* room =
            static_cast<JBLOCK*>(self.memory.Room(static_cast<std::size_t>(blocks) * sizeof(JBLOCK), zeroed));
        if (!room && blocks > 0) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 10);
        for (jvirt_barray_ptr a = self.arrays; a; a = a->next) {
            a->rows = static_cast<JBLOCKARRAY>(
                (*cinfo->mem->alloc_small)(cinfo, JPOOL_IMAGE, std::max<std::size_t>(1, a->rowCount) * sizeof(JBLOCKROW)));
            const std::size_t rowBlocks = a->blocksPerRow;
            if (a->preZero && !zeroed) std::memset(room, 0, a->rowCount * rowBlocks * sizeof(JBLOCK));
            for (JDIMENSION r = 0; r < a->rowCount; ++r) a->rows[r] = room + r * rowBlocks;
            room += a->rowCount * rowBlocks;
        }
    }

    static JBLOCKARRAY Access(j_common_ptr cinfo, jvirt_barray_ptr a, JDIMENSION start, JDIMENSION count, boolean) {
        if (!a->rows || count > a->maxAccess || start > a->rowCount || count > a->rowCount - start)
            ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
        return a->rows + start;
    }

    CoefficientMemory& memory;
    void (*realizeOthers)(j_common_ptr) = nullptr;
    jvirt_barray_ptr arrays = nullptr;
    bool realized = false;
};

// A hostile progressive file can hold thousands of scans, each of which costs
// a pass over its blocks: the scans may visit at most this many times the
// picture's blocks (a usual progression visits them about six times).
constexpr int kMaxScans = 1000;
constexpr std::uint64_t kMaxBlockVisits = 32;
// Huffman coding spends at least one bit on every 8x8 block (its DC code);
// arithmetic coding can go far below that, so it is given a wider bound. A
// progression holds a coefficient buffer of 128 bytes a block: there the
// bound is tighter (real arithmetic progressions hold about 1-15 blocks a byte).
constexpr std::uint64_t kHuffmanBlocksPerByte = 8;
constexpr std::uint64_t kArithmeticBlocksPerByte = 8 * 64;
constexpr std::uint64_t kArithmeticProgressionBlocksPerByte = 64;
// libjpeg's own small allocations beside the estimated large ones.
constexpr std::uint64_t kJpegOverhead = 16u << 20;
constexpr std::size_t kSourceBuffer = 4096;

void OnEmitMessage(j_common_ptr cinfo, int level) {
    // Warnings (level -1) that mean lost or damaged picture data (entropy-coded
    // data cut short or broken) refuse the file at once. Others, such as
    // extraneous bytes before a marker, are tolerated.
    if (level >= 0) return;
    switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_BOGUS_PROGRESSION:
        FailJpeg(cinfo);
    default:
        break;
    }
}

// Reads the stream itself so that the end of the file and a read error are
// told apart: at the end, an end marker is supplied and the file is judged by
// what its scans held (a file that lacks only its end marker is complete); a
// read error refuses the file.
struct Source {
    jpeg_source_mgr pub;
    std::FILE* file;
    bool startOfFile = true;
    bool sawEnd = false;
    std::uint64_t handedOver = 0;  // bytes given to the library so far
    JOCTET buffer[kSourceBuffer];
};

void InitSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<Source*>(cinfo->src);
    std::size_t n = std::fread(src->buffer, 1, kSourceBuffer, src->file);
    if (n == 0) {
        if (std::ferror(src->file)) FailJpeg(reinterpret_cast<j_common_ptr>(cinfo));
        if (src->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        src->sawEnd = true;
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        n = 2;
    } else {
        src->handedOver += n;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = n;
    src->startOfFile = false;
    return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count) {
    auto* src = reinterpret_cast<Source*>(cinfo->src);
    while (count > 0) {
        if (src->pub.bytes_in_buffer == 0) {
            FillInput(cinfo);
            if (src->sawEnd) return;  // the supplied end marker stays to be read
        }
        const std::size_t step = std::min(static_cast<std::size_t>(count), src->pub.bytes_in_buffer);
        src->pub.next_input_byte += step;
        src->pub.bytes_in_buffer -= step;
        count -= static_cast<long>(step);
    }
}

void TermSource(j_decompress_ptr) {}

// The bytes of the stream from its current position on, or UINT64_MAX when unknown.
std::uint64_t BytesLeft(std::FILE* file) {
    const long here = std::ftell(file);
    if (here < 0) return UINT64_MAX;
    struct stat st {};
    const int fd = ::fileno(file);
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        return st.st_size > here ? static_cast<std::uint64_t>(st.st_size - here) : 0;
    if (std::fseek(file, 0, SEEK_END) != 0) return UINT64_MAX;
    const long end = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
    return end > here ? static_cast<std::uint64_t>(end - here) : 0;
}

// Watches the input: the cancel flag, the scans' work, the components seen.
struct Progress {
    jpeg_progress_mgr pub;
    const DecodeLimits* limits = nullptr;
    std::uint64_t blocks = 0;       // 8x8 blocks of the whole picture
    std::uint64_t visits = 0;       // blocks of every scan begun so far
    int scan = 0;
    unsigned componentsSeen = 0;    // bit c: component c appeared in a scan
};

void OnProgress(j_common_ptr cinfo) {
    auto* p = reinterpret_cast<Progress*>(cinfo->progress);
    if (p->limits->Cancelled()) FailJpeg(cinfo);
    if (!cinfo->is_decompressor) return;
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number == p->scan || d->comps_in_scan <= 0) return;
    p->scan = d->input_scan_number;
    for (int i = 0; i < d->comps_in_scan; ++i) {
        const jpeg_component_info* c = d->cur_comp_info[i];
        p->visits += static_cast<std::uint64_t>(c->width_in_blocks) * c->height_in_blocks;
        p->componentsSeen |= 1u << (c->component_index & 31);
    }
    if (p->scan > kMaxScans || p->visits > kMaxBlockVisits * p->blocks) FailJpeg(cinfo);
}

// A stream that ended without its end marker is whole only when every
// component was coded and, in a progressive file, every coefficient reached
// full precision; arithmetic-coded data cannot show where it was cut.
bool CompleteWithoutEndMarker(const jpeg_decompress_struct& cinfo, unsigned componentsSeen, bool fullPrecision) {
    if (cinfo.arith_code || !fullPrecision) return false;
    for (int c = 0; c < cinfo.num_components; ++c)
        if (!(componentsSeen & (1u << c))) return false;
    return true;
}

// Whether every coefficient of a progressive file reached full precision. Only
// valid before jpeg_finish_decompress, which frees the progression state.
bool FullPrecision(const jpeg_decompress_struct& cinfo) {
    if (!cinfo.progressive_mode) return true;
    if (!cinfo.coef_bits) return false;
    for (int c = 0; c < cinfo.num_components; ++c)
        for (int k = 0; k < DCTSIZE2; ++k)
            if (cinfo.coef_bits[c][k] != 0) return false;
    return true;
}

// Whether jpeg_skip_scanlines leaves the rows after the skipped ones, and the
// judgement of the file, as a whole decode gives them. It does for a single
// scan whose row groups are one row high, or two rows high with upsampling
// that reads neighbouring rows; it was seen to give other rows where row
// groups are taller without that (4:1:0, chroma sampled 1x2 under 2x2), and
// to read past data that the whole decode reads to its end without complaint
// where row groups are four rows high.
bool SkipsExactly(const jpeg_decompress_struct& cinfo) {
    if (jpeg_has_multiple_scans(const_cast<j_decompress_ptr>(&cinfo))) return false;
    if (cinfo.max_v_samp_factor == 1) return true;
    if (cinfo.max_v_samp_factor > 2) return false;
    for (int c = 0; c < cinfo.num_components; ++c) {
        const jpeg_component_info& comp = cinfo.comp_info[c];
        const int hr = cinfo.max_h_samp_factor / comp.h_samp_factor, vr = cinfo.max_v_samp_factor / comp.v_samp_factor;
        if (vr == 2 && (hr == 1 || (hr == 2 && comp.downsampled_width > 2))) return true;
    }
    return false;
}

inline std::uint8_t Mul255(unsigned a, unsigned b) { return static_cast<std::uint8_t>((a * b + 127) / 255); }

// Decodes row by row into the sink, or hands the coefficients to the
// coefficient sink when there is one that accepts the picture. Every failure
// path ends here with 0; -1 when the coefficient sink gave the picture back.
int DecodeStream(std::FILE* file, JpegRowSink& sink, JpegCoefficientSink* coefficients, const DecodeLimits& limits) {
    if (limits.Cancelled()) return 0;
    const std::uint64_t fileBytes = BytesLeft(file);

    jpeg_decompress_struct cinfo;
    JpegErrorManager err;
    Progress progress;
    Source source;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = UseJpegErrorManager(err);
    err.pub.emit_message = OnEmitMessage;
    progress.pub.progress_monitor = OnProgress;
    progress.limits = &limits;
    source.file = file;
    source.pub.init_source = InitSource;
    source.pub.fill_input_buffer = FillInput;
    source.pub.skip_input_data = SkipInput;
    source.pub.resync_to_restart = jpeg_resync_to_restart;
    source.pub.term_source = TermSource;
    source.pub.bytes_in_buffer = 0;
    source.pub.next_input_byte = nullptr;

    // Volatile: they change between setjmp and a possible longjmp.
    unsigned char* volatile rowBuffer = nullptr;
    BudgetReservation reservation;

    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::free(rowBuffer);
        reservation.Release();
        return 0;
    }

    jpeg_create_decompress(&cinfo);
    cinfo.progress = &progress.pub;
    cinfo.src = &source.pub;
    jpeg_read_header(&cinfo, TRUE);

    const int channels = cinfo.num_components;
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    const long long w = cinfo.image_width, h = cinfo.image_height;
    bool accepted = channels == 1 || channels == 3 || (channels == 4 && cmyk);
    accepted = accepted && w > 0 && h > 0 && w * h <= kMaxDecodePixels;

    // The picture must fit in the data that follows its first scan header, and
    // its memory is taken from the budget before the library allocates it.
    std::uint64_t blocks = 0, coefficientBytes = 0;
    for (int c = 0; accepted && c < channels; ++c) {
        const jpeg_component_info& comp = cinfo.comp_info[c];
        blocks += static_cast<std::uint64_t>(comp.width_in_blocks) * comp.height_in_blocks;
        const std::uint64_t bw = (comp.width_in_blocks + comp.h_samp_factor - 1) / comp.h_samp_factor * comp.h_samp_factor;
        const std::uint64_t bh = (comp.height_in_blocks + comp.v_samp_factor - 1) / comp.v_samp_factor * comp.v_samp_factor;
        coefficientBytes += bw * bh * sizeof(JBLOCK);
    }
    progress.blocks = blocks;
    if (accepted && fileBytes != UINT64_MAX) {
        const std::uint64_t used = source.handedOver - source.pub.bytes_in_buffer;
        const std::uint64_t data = fileBytes > used ? fileBytes - used : 0;
        const std::uint64_t perByte = !cinfo.arith_code               ? kHuffmanBlocksPerByte
                                      : jpeg_has_multiple_scans(&cinfo) ? kArithmeticProgressionBlocksPerByte
                                                                        : kArithmeticBlocksPerByte;
        accepted = blocks <= (data + 1) * perByte;
    }
    const bool fromCoefficients = accepted && coefficients && coefficients->Accepts(cinfo);
    const std::uint64_t libraryBytes =
        fromCoefficients ? coefficientBytes + kJpegOverhead
                         : (jpeg_has_multiple_scans(&cinfo) ? coefficientBytes : 0) +
                               static_cast<std::uint64_t>(w) * 4 * DCTSIZE * 4 * 4 + kJpegOverhead;
    accepted = accepted && reservation.Take(limits, libraryBytes + sink.Bytes(static_cast<int>(w), static_cast<int>(h)));
    if (!accepted || !sink.Begin(static_cast<int>(w), static_cast<int>(h))) {
        jpeg_destroy_decompress(&cinfo);
        return 0;
    }
    cinfo.mem->max_memory_to_use = static_cast<long>(libraryBytes);
    if (fromCoefficients) {
        ArraysInMemory inMemory(coefficients->Memory());
        inMemory.Install(cinfo);
        jvirt_barray_ptr* arrays = jpeg_read_coefficients(&cinfo);
        // An unfinished progression is smoothed by the full decode: given back.
        const bool fullPrecision = FullPrecision(cinfo);
        const bool whole = !source.sawEnd || CompleteWithoutEndMarker(cinfo, progress.componentsSeen, fullPrecision);
        int result = whole ? 1 : 0;
        try {
            if (whole && !(fullPrecision && coefficients->Take(cinfo, arrays))) result = -1;
        } catch (...) {
            jpeg_destroy_decompress(&cinfo);
            throw;
        }
        jpeg_destroy_decompress(&cinfo);
        return result;
    }
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    rowBuffer = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(w) * (cmyk ? 4 : 3)));
    if (!rowBuffer) FailJpeg(reinterpret_cast<j_common_ptr>(&cinfo));

    jpeg_start_decompress(&cinfo);
    const bool inverted = cinfo.saw_Adobe_marker;
    const bool skips = SkipsExactly(cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = static_cast<int>(cinfo.output_scanline);
        // Never skipped: the last row. A skip to the end of the picture marks
        // its data read without reading it, so that damage there would go
        // unseen where the whole decode finds it.
        const int next = skips ? std::min(sink.NextRow(y), static_cast<int>(cinfo.output_height) - 1) : y;
        if (next > y) {
            jpeg_skip_scanlines(&cinfo, static_cast<JDIMENSION>(next - y));
            continue;
        }
        std::uint8_t* target = sink.RowBuffer(y);
        JSAMPROW rows[1] = {cmyk || !target ? rowBuffer : target};
        jpeg_read_scanlines(&cinfo, rows, 1);
        if (cmyk) {
            // Adobe files store inverted CMYK (255 - ink); others plain ink.
            unsigned char* px = rowBuffer;
            std::uint8_t* out = rowBuffer;
            for (long long x = 0; x < w; ++x, px += 4, out += 3) {
                unsigned c = px[0], m = px[1], yl = px[2], k = px[3];
                if (!inverted) {
                    c = 255 - c;
                    m = 255 - m;
                    yl = 255 - yl;
                    k = 255 - k;
                }
                const std::uint8_t b = Mul255(yl, k), g = Mul255(m, k), r = Mul255(c, k);
                out[0] = b;
                out[1] = g;
                out[2] = r;
            }
        }
        sink.Row(y, target && !cmyk ? target : rowBuffer);
    }
    // A progressive file is read to its end by jpeg_start_decompress.
    const bool fullPrecision = FullPrecision(cinfo);
    jpeg_finish_decompress(&cinfo);
    const bool whole = !source.sawEnd || CompleteWithoutEndMarker(cinfo, progress.componentsSeen, fullPrecision);
    jpeg_destroy_decompress(&cinfo);
    std::free(rowBuffer);
    return whole ? 1 : 0;
}

}  // namespace

int DecodeJpegRows(std::FILE* file, JpegRowSink& sink, const DecodeLimits& limits) {
    return DecodeStream(file, sink, nullptr, limits);
}

int DecodeJpegSampled(std::FILE* file, JpegRowSink& rows, JpegCoefficientSink& coefficients,
                      const DecodeLimits& limits) {
    const long start = std::ftell(file);
    const int result = DecodeStream(file, rows, &coefficients, limits);
    coefficients.Memory().Keep(kKeptCoefficientRoom);
    if (result >= 0) return result;
    if (start < 0 || std::fseek(file, start, SEEK_SET) != 0) return 0;
    return DecodeStream(file, rows, nullptr, limits);
}

bool ReadJpegPictureSize(const std::string& path, long long& width, long long& height) {
    std::vector<char> buffer(kJpegStreamBuffer);
    CInputFile file(path, buffer);
    if (!file.Stream()) return false;
    jpeg_decompress_struct cinfo;
    JpegErrorManager err;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = UseJpegErrorManager(err);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file.Stream());
    jpeg_read_header(&cinfo, TRUE);
    width = cinfo.image_width;
    height = cinfo.image_height;
    jpeg_destroy_decompress(&cinfo);
    return true;
}

int DecodeJpegRows(const std::string& path, JpegRowSink& sink, const DecodeLimits& limits) {
    std::vector<char> buffer(kJpegStreamBuffer);
    CInputFile file(path, buffer);
    return file.Stream() ? DecodeJpegRows(file.Stream(), sink, limits) : 0;
}

}  // namespace tessara
