// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "imageio/PixelAccess.h"
#include "imageio/Thumbnail.h"
#include "similar/MarkThumbnail.h"

namespace tessara {
namespace {

// Paints the ring or the cross onto a zeroed cell and reduces the result to counts and two probe
// pixels, so that the tests can judge the shape without a stored picture. Mark() fills a Plotted
// and insists that whatever was painted is pure red; the second test checks on its own the rule
// that decides between the two marks.
struct Plotted {
    int red = 0;
    int outsideBox = 0;
    bool centre = false, corner = false;
};

Plotted Mark(int below) {
    PixelImage cell;
    cell.Allocate(kThumbSize, kThumbSize, 0);
    MarkThumbnail(cell, below);
    Plotted p;
    for (int y = 0; y < kThumbSize; ++y)
        for (int x = 0; x < kThumbSize; ++x) {
            const ColourWord c = GetPixel(cell, x, y);
            if (c == 0) continue;
            EXPECT_EQ(c, MakeColour(255, 0, 0)) << x << "," << y;
            ++p.red;
            if (x >= kMarkBox || y >= kMarkBox) ++p.outsideBox;
        }
    p.centre = GetPixel(cell, 18, 18) != 0;
    p.corner = GetPixel(cell, 0, 0) != 0;
    return p;
}

TEST(MarkThumbnail, RingAndCrossStayInTheTopLeftBox) {
    const Plotted ring = Mark(0), cross = Mark(1);
    EXPECT_EQ(ring.outsideBox, 0);
    EXPECT_EQ(cross.outsideBox, 0);
    // The ring is an outline about the size the design asks (212 pixels), hollow.
    EXPECT_GT(ring.red, 180);
    EXPECT_LT(ring.red, 240);
    EXPECT_FALSE(ring.centre);
    EXPECT_FALSE(ring.corner);
    // The cross: two diagonals three wide, crossing at the centre.
    EXPECT_GT(cross.red, 180);
    EXPECT_LT(cross.red, 230);
    EXPECT_TRUE(cross.centre);
    EXPECT_FALSE(cross.corner);  // the diagonals run from (1, 1)
}

TEST(MarkThumbnail, ThresholdCutsTheRateToWholePercent) {
    // Rates are hundredths of a percent and are cut, not rounded: 7999 counts as 79 and is below
    // 80, and 8099 counts as 80 and is below 81.
    struct Case {
        int rate, threshold;
        bool below;
    } cases[] = {{8000, 80, false}, {7999, 80, true}, {10000, 100, false}, {9999, 100, true}, {0, 0, false},
                 {0, 1, true},      {8099, 81, true}};
    for (const Case& c : cases) EXPECT_EQ(BelowThreshold(c.rate, c.threshold), c.below) << c.rate << " " << c.threshold;
}

}  // namespace
}  // namespace tessara
