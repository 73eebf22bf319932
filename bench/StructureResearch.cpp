// SPDX-License-Identifier: MIT
// Candidate structural checks side by side on a corpus with known groups.
// Decodes every JPEG listed in DIR/truth.tsv, keeps the 64x64 working image
// and an area-averaged 32x32 grey copy of the whole picture, and prints for
// every ordered pair whose rate is at least 40 % (or that shares a group) the
// rate and the score of each candidate check.
// Usage: structure-research DIR > pairs.tsv
#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <atomic>
#include <vector>

#include "engine/SampledDecode.h"
#include "engine/Signature.h"
#include "imageio/ImageTool.h"

using namespace tessara;

namespace {

// Area-averaged grey copy of a whole JPEG, S x S cells.
template <int S>
class AreaGrey : public JpegRowSink {
public:
    // Resets the sums, so one object can take another picture after the first. The size must be
    // known here because Row maps its pixels to cells with it.
    bool Begin(int width, int height) override {
        m_w = width;
        m_h = height;
        m_col.resize(static_cast<std::size_t>(width));
        // The cell column of each x is worked out once for all rows. With S = 32 and a width of
        // 100, x = 50 falls into column 16; the result stays below S because x is below width.
        for (int x = 0; x < width; ++x) m_col[static_cast<std::size_t>(x)] = static_cast<int>(static_cast<long long>(x) * S / width);
        m_sum.fill(0);
        m_count.fill(0);
        return true;
    }
    void Row(int y, const std::uint8_t* bgr) override {
        const int cy = static_cast<int>(static_cast<long long>(y) * S / m_h);
        for (int x = 0; x < m_w; ++x) {
            // The weights add up to 256, so the shift by 8 brings the sum back to 0..255. The
            // order is blue, green, red, with green counting most.
            const int g = (29 * bgr[3 * x] + 150 * bgr[3 * x + 1] + 77 * bgr[3 * x + 2]) >> 8;
            const int c = cy * S + m_col[static_cast<std::size_t>(x)];
            m_sum[static_cast<std::size_t>(c)] += g;
            m_count[static_cast<std::size_t>(c)] += 1;
        }
    }
    std::vector<double> Grey() const {
        std::vector<double> out(S * S);
        // A picture narrower or lower than S leaves some cells without pixels; they become 0
        // instead of a division by zero.
        for (int i = 0; i < S * S; ++i) out[static_cast<std::size_t>(i)] = m_count[static_cast<std::size_t>(i)] ? double(m_sum[static_cast<std::size_t>(i)]) / m_count[static_cast<std::size_t>(i)] : 0.0;
        return out;
    }

private:
    int m_w = 0, m_h = 0;
    std::vector<int> m_col;
    std::array<long long, S * S> m_sum{};
    std::array<long long, S * S> m_count{};
};

// Uses the same weights as AreaGrey, so the two grey copies differ in how they sample the picture
// and not in their grey formula. Reads the working image as 64 rows of 192 bytes without gaps.
std::vector<double> GreyOfWork(const PixelImage& work) {
    std::vector<double> g(64 * 64);
    for (int i = 0; i < 64 * 64; ++i) {
        const std::uint8_t* p = work.data + 3 * i;
        g[static_cast<std::size_t>(i)] = (29 * p[0] + 150 * p[1] + 77 * p[2]) >> 8;
    }
    return g;
}

std::vector<double> ChannelOfWork(const PixelImage& work, int c) {
    std::vector<double> g(64 * 64);
    for (int i = 0; i < 64 * 64; ++i) g[static_cast<std::size_t>(i)] = work.data[3 * i + c];
    return g;
}

double Mean(const std::vector<double>& v) {
    double m = 0;
    for (double x : v) m += x;
    return m / double(v.size());
}

// Averages square blocks of from / to cells a side. The size to must divide from: 64 to 16 gives
// blocks of 4x4, and each sum is divided by 16.
std::vector<double> Shrink(const std::vector<double>& g, int from, int to) {
    const int f = from / to;
    std::vector<double> out(static_cast<std::size_t>(to * to), 0.0);
    for (int y = 0; y < from; ++y)
        for (int x = 0; x < from; ++x) out[static_cast<std::size_t>((y / f) * to + x / f)] += g[static_cast<std::size_t>(y * from + x)];
    for (double& v : out) v /= f * f;
    return out;
}

// Zero mean, unit length.
std::vector<double> Normalise(std::vector<double> v) {
    double mean = 0;
    for (double x : v) mean += x;
    mean /= double(v.size());
    double len = 0;
    for (double& x : v) {
        x -= mean;
        len += x * x;
    }
    len = std::sqrt(len);
    // A flat picture has no length to divide by, so it becomes all zeros. Its Dot with anything is
    // then 0, not a NaN.
    for (double& x : v) x = len > 1e-9 ? x / len : 0.0;
    return v;
}

// For two vectors from Normalise this is their correlation, from -1 to 1, untouched by a uniform
// change of brightness or contrast. Both must have the same length, since only the first one's
// size is checked.
double Dot(const std::vector<double>& a, const std::vector<double>& b) {
    double s = 0;
    for (std::size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
    return s;
}

// Horizontal and vertical differences of an S x S copy.
std::vector<double> Gradient(const std::vector<double>& g, int s) {
    // The result has 2 * s * (s - 1) entries, 480 for s = 16: all horizontal differences first,
    // then all vertical ones.
    std::vector<double> out;
    for (int y = 0; y < s; ++y)
        for (int x = 0; x + 1 < s; ++x) out.push_back(g[static_cast<std::size_t>(y * s + x + 1)] - g[static_cast<std::size_t>(y * s + x)]);
    for (int y = 0; y + 1 < s; ++y)
        for (int x = 0; x < s; ++x) out.push_back(g[static_cast<std::size_t>((y + 1) * s + x)] - g[static_cast<std::size_t>(y * s + x)]);
    return out;
}

// Perceptual hash: 8x8 lowest DCT terms of a 32x32 copy but the DC, against their median.
std::bitset<64> PHash(const std::vector<double>& g32) {
    double c[8][32];
    // The cosine table serves both directions, u down the rows and v along them. Scale factors of
    // the DCT are left out.
    for (int u = 0; u < 8; ++u)
        for (int x = 0; x < 32; ++x) c[u][x] = std::cos((2 * x + 1) * u * M_PI / 64);
    std::vector<double> t(64);
    for (int u = 0; u < 8; ++u)
        for (int v = 0; v < 8; ++v) {
            double s = 0;
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) s += g32[static_cast<std::size_t>(y * 32 + x)] * c[u][y] * c[v][x];
            t[static_cast<std::size_t>(u * 8 + v)] = s;
        }
    // Skipping t[0] leaves 63 terms, so index 31 is their exact middle. The DC term would only
    // carry overall brightness.
    std::vector<double> sorted(t.begin() + 1, t.end());
    std::nth_element(sorted.begin(), sorted.begin() + 31, sorted.end());
    const double median = sorted[31];
    std::bitset<64> h;
    // Starts at 1, so bit 0 is 0 in every hash and never adds to a distance.
    for (int i = 1; i < 64; ++i) h[static_cast<std::size_t>(i)] = t[static_cast<std::size_t>(i)] > median;
    return h;
}

// Difference hash: 8 rows of 9 means, each bit says left < right (from 64x64 via 8x8 blocks of a 72x64 grid).
std::bitset<64> DHash(const std::vector<double>& g16) {
    std::bitset<64> h;
    // From 16x16: 8x8 of 2x2 blocks, compare horizontal neighbours cyclically within row pairs.
    std::vector<double> b(64);
    // Sums suffice here, since the blocks are of equal size and only compared with each other.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            b[static_cast<std::size_t>(y * 8 + x)] = g16[static_cast<std::size_t>(2 * y * 16 + 2 * x)] + g16[static_cast<std::size_t>(2 * y * 16 + 2 * x + 1)] +
                                                     g16[static_cast<std::size_t>((2 * y + 1) * 16 + 2 * x)] + g16[static_cast<std::size_t>((2 * y + 1) * 16 + 2 * x + 1)];
    int k = 0;
    // Seven comparisons in each of eight rows fill bits 0 to 55.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 7; ++x) h[static_cast<std::size_t>(k++)] = b[static_cast<std::size_t>(y * 8 + x)] < b[static_cast<std::size_t>(y * 8 + x + 1)];
    // The eight bits left are filled by comparing the first row of blocks with the second; the
    // check on k then ends both loops.
    for (int y = 0; y < 7 && k < 64; ++y)
        for (int x = 0; x < 8 && k < 64; ++x) h[static_cast<std::size_t>(k++)] = b[static_cast<std::size_t>(y * 8 + x)] < b[static_cast<std::size_t>((y + 1) * 8 + x)];
    return h;
}

// Block-mean hash: 16x16 cells against their median.
std::bitset<256> BlockMean(const std::vector<double>& g16) {
    std::vector<double> s = g16;
    // Index 127 is the lower of the two middle values of 256. As the comparison below is strict,
    // distinct cells give 128 set bits, and a flat picture gives none.
    std::nth_element(s.begin(), s.begin() + 127, s.end());
    std::bitset<256> h;
    for (int i = 0; i < 256; ++i) h[static_cast<std::size_t>(i)] = g16[static_cast<std::size_t>(i)] > s[127];
    return h;
}

// All that is kept of one picture, so that the pair loop needs no pixels. Names ending in nn come
// from the 64x64 working image, those ending in a or A from the area-averaged copy; the number is
// the side length.
struct Image {
    std::string file;
    int group = 0;
    std::string variant;
    std::array<std::uint32_t, kSignatureCounters> sig{};
    std::vector<double> n16nn, n32nn, n16a, n32a, grad16nn, grad16a, n8nn;
    std::bitset<64> ph, phA, dh;
    std::bitset<256> bm;
    std::vector<double> ch[3], ch8[3];
    // Taken before normalising, which removes the brightness that this value is there to compare.
    double mean[3] = {0, 0, 0};
    // Stays false when the decode fails; the pair loop then passes over the picture.
    bool ok = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: structure-research DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::ifstream truth(dir + "/truth.tsv");
    std::vector<Image> images;
    for (std::string line; std::getline(truth, line);) {
        std::istringstream in(line);
        Image im;
        in >> im.file >> im.group >> im.variant;
        // Also drops a heading or an empty line, as its first field does not end in .jpg.
        if (im.file.size() > 4 && im.file.substr(im.file.size() - 4) == ".jpg") images.push_back(std::move(im));
    }
    // Hands out the indices: each fetch gives a worker one no other worker gets, so the workers
    // write to separate elements without a lock. The vector itself must not grow while they run.
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < 8; ++t)
        pool.emplace_back([&] {
            // Decoder and builder are reused from picture to picture but belong to one thread,
            // because the working image inside the builder is overwritten by each decode.
            SampledJpegDecoder dec;
            SignatureBuilder builder;
            for (std::size_t k; (k = next++) < images.size();) {
                Image& im = images[k];
                const std::string path = dir + "/" + im.file;
                // Decodes straight into the builder's working image, so the signature and the nn
                // copies below are made from the same pixels.
                if (dec.Decode(path, builder.WorkingImage(), false) != 1) continue;
                builder.BuildFromWorkingImage(false, im.sig.data());
                AreaGrey<32> area;
                // A second pass over the file, since the area average needs every row of the
                // picture and the working image holds only 64x64 pixels.
                DecodeJpegRows(path, area);
                const std::vector<double> g64 = GreyOfWork(builder.WorkingImage());
                const std::vector<double> g32 = Shrink(g64, 64, 32), g16 = Shrink(g64, 64, 16);
                const std::vector<double> a32 = area.Grey(), a16 = Shrink(a32, 32, 16);
                im.n8nn = Normalise(Shrink(g64, 64, 8));
                im.n16nn = Normalise(g16);
                im.n32nn = Normalise(g32);
                im.n16a = Normalise(a16);
                im.n32a = Normalise(a32);
                im.grad16nn = Normalise(Gradient(g16, 16));
                im.grad16a = Normalise(Gradient(a16, 16));
                im.ph = PHash(g32);
                im.phA = PHash(a32);
                im.dh = DHash(g16);
                im.bm = BlockMean(g16);
                for (int c = 0; c < 3; ++c) {
                    const std::vector<double> g = Shrink(ChannelOfWork(builder.WorkingImage(), c), 64, 16);
                    im.mean[c] = Mean(g);
                    im.ch[c] = Normalise(g);
                    im.ch8[c] = Normalise(Shrink(g, 16, 8));
                }
                im.ok = true;
            }
        });
    // All results must be in place before the pairs are read without any locking.
    for (auto& t : pool) t.join();
    // The order of these 18 columns must match the printf in the pair loop.
    std::printf("i\tj\tsame\trate\tncc8nn\tncc16nn\tncc32nn\tncc16a\tncc32a\tgrad16nn\tgrad16a\tphash\tphashA\tdhash\tbmean\trgbmin\tmeandiff\trgb8min\n");
    // 4000 stands for 40 %, so rates count in hundredths of a percent. A second argument replaces
    // the limit.
    const int minRate = argc > 2 ? std::atoi(argv[2]) : 4000;
    for (std::size_t i = 0; i < images.size(); ++i) {
        if (!images[i].ok) continue;
        // Starts at 0 and not at i + 1, so both orders of a pair are visited.
        for (std::size_t j = 0; j < images.size(); ++j) {
            if (i == j || !images[j].ok) continue;
            const Image &a = images[i], &b = images[j];
            const int rate = MatchRate(PairDistance(a.sig.data(), b.sig.data()));
            const bool same = a.group == b.group;
            // Pairs of one group are printed even below the limit, so that low rates within a
            // group show up too.
            if (rate < minRate && !same) continue;
            // The correlations start at their upper bound and keep the weakest channel, while md
            // keeps the largest difference. One channel that disagrees is therefore enough to
            // show.
            double rgb = 1, md = 0, rgb8 = 1;
            for (int c = 0; c < 3; ++c) {
                rgb = std::min(rgb, Dot(a.ch[c], b.ch[c]));
                rgb8 = std::min(rgb8, Dot(a.ch8[c], b.ch8[c]));
                md = std::max(md, std::fabs(a.mean[c] - b.mean[c]));
            }
            std::printf("%zu\t%zu\t%d\t%d\t%.4f\t%.4f\t%.4f\t%.4f\t%.4f\t%.4f\t%.4f\t%zu\t%zu\t%zu\t%zu\t%.4f\t%.1f\t%.4f\n", i, j, same ? 1 : 0, rate,
                        Dot(a.n8nn, b.n8nn), Dot(a.n16nn, b.n16nn), Dot(a.n32nn, b.n32nn), Dot(a.n16a, b.n16a), Dot(a.n32a, b.n32a),
                        Dot(a.grad16nn, b.grad16nn), Dot(a.grad16a, b.grad16a), (a.ph ^ b.ph).count(), (a.phA ^ b.phA).count(),
                        (a.dh ^ b.dh).count(), (a.bm ^ b.bm).count(), rgb, md, rgb8);
        }
    }
    return 0;
}
