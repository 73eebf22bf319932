// SPDX-License-Identifier: MIT
// Source list with 10,000 images, offscreen: filling the list, switching the
// view modes (each with a paint), and scrolling the thumbnail view page by
// page. Prints milliseconds and the thumbnail store's bytes per image.
//   list-fill-bench [images]   (QT_QPA_PLATFORM=offscreen is set when unset)
#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <cstdio>
#include <cstdlib>

#include "database/TessaraDoc.h"
#include "engine/ThumbnailStore.h"
#include "panes/NameView.h"
#include "panes/ResultView.h"

using namespace tessara;

namespace {

// A photograph-sized picture with some texture, different for each k.
PixelImage Synthetic(int k, int w, int h) {
    PixelImage img;
    // Rows are padded to a multiple of 4 bytes: w = 161 gives 483 bytes and 1 of padding. The
    // outer % 4 turns 4 into 0 when the row already fits, as with w = 160.
    img.Allocate(w, h, (4 - (w * 3) % 4) % 4);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = img.data + static_cast<std::ptrdiff_t>(y) * img.Stride();
        for (int x = 0; x < w; ++x) {
            row[3 * x] = static_cast<std::uint8_t>((x * 3 + k * 17) ^ (y * 5));
            // The second term is a checkerboard of 16-pixel squares, 60 levels apart, which swaps
            // its squares from one k to the next. Sums above 255 wrap in the cast.
            row[3 * x + 1] = static_cast<std::uint8_t>((y * 2 + k * 29) + ((x / 16 + y / 16 + k) % 2) * 60);
            row[3 * x + 2] = static_cast<std::uint8_t>(k * 7 + x + y);
        }
    }
    return img;
}

// Reads without restarting, so one timer can give both a partial and a total time.
double Ms(QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
    // Must come before the QApplication, which picks its platform plugin when constructed.
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;

    CTessaraDoc doc;
    CNameView names;
    CResultView candidates;
    doc.AddView(&names);
    doc.AddView(&candidates);
    names.resize(800, 600);
    names.show();
    doc.UpdateAllViewsInitial();

    CMatchEngine& engine = doc.m_engine;
    QElapsedTimer t;
    t.start();
    // Fills the engine directly, with no files read. Names, results and thumbnails each grow by
    // one per turn, so index k means the same image in all three.
    for (int k = 0; k < n; ++k) {
        const std::string path = "/photos/2024/holiday/IMG_" + std::to_string(100000 + k) + ".jpg";
        engine.m_decodedNames.push_back(path);
        engine.m_results.push_back(CSourceEntry{path, k, 8000 + k % 2000});
        // Widths cycle through 160, 200 and 240.
        const PixelImage picture = Synthetic(k, 160 + k % 3 * 40, 120);
        engine.m_thumbnails.Append(ThumbnailStore::Encode(picture));
    }
    std::printf("set-up of %d thumbnails: %.0f ms\n", n, Ms(t));
    std::printf("thumbnail store: %zu bytes, %.0f bytes per image\n", engine.m_thumbnails.MemoryBytes(),
                static_cast<double>(engine.m_thumbnails.MemoryBytes()) / n);

    // Pending events run first so that queued layout and updates are done; grab then renders the
    // widget synchronously, even offscreen.
    auto paint = [&] {
        QApplication::processEvents();
        (void)names.grab();
    };
    // Painted once untimed, to keep first-paint costs out of the figures below.
    paint();
    for (int round = 0; round < 3; ++round) {
        t.restart();
        doc.NotifySourceList("", 102);
        // Taken before the paint; the later Ms(t) on the same running timer includes both.
        const double fill = Ms(t);
        paint();
        std::printf("fill %d rows: %.1f ms, with the first paint %.1f ms\n", names.Model()->rowCount(), fill, Ms(t));
    }
    const char* modeNames[] = {"large icons", "small icons", "list", "details", "thumbnails"};
    // The second round starts from the thumbnail view that the first one ended in.
    for (int round = 0; round < 2; ++round)
        for (int mode : {0, 1, 2, 3, 4}) {
            t.restart();
            doc.NotifySourceList("", mode);
            paint();
            std::printf("switch to %-11s and paint: %.1f ms\n", modeNames[mode], Ms(t));
        }

    // Thumbnail view, page by page: every page shows cells not seen before.
    doc.NotifySourceList("", 4);
    paint();
    QScrollBar* bar = names.IconView()->verticalScrollBar();
    const int pages = 40;
    double worst = 0;
    t.restart();
    for (int i = 1; i <= pages; ++i) {
        QElapsedTimer page;
        page.start();
        // In a short list the steps past the end stay at the maximum, yet still count in the
        // average.
        bar->setValue(std::min(bar->maximum(), i * bar->pageStep()));
        paint();
        worst = std::max(worst, Ms(page));
    }
    std::printf("thumbnail view: %d page scrolls, %.2f ms per page on average, worst %.2f ms\n", pages, Ms(t) / pages,
                worst);
    t.restart();
    for (int i = pages; i >= 1; --i) {
        // QScrollBar clamps the value to its range, so this revisits the positions of the forward
        // pass in reverse.
        bar->setValue(i * bar->pageStep());
        paint();
    }
    std::printf("thumbnail view: %d page scrolls back over cached cells, %.2f ms per page\n", pages, Ms(t) / pages);

    // Candidates of one source at threshold 0: one notification per image.
    doc.m_threshold = 0;
    t.restart();
    doc.NotifyCandidateList(101);
    // Starts at 1, so n images give n - 1 notifications. No paint is called in the loop, and this
    // view was never shown.
    for (int k = 1; k < n; ++k) doc.NotifyCandidateList(CCandidate{5000, k}, 100);
    std::printf("candidate list, %d rows one by one: %.1f ms\n", candidates.Model()->rowCount(), Ms(t));
    return 0;
}
