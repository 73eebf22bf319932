// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "exif/ExifCondition.h"

using namespace tessara;

namespace {

// Checks how a filter condition, made from a kind number plus a text or a date range, is judged
// against one photo's Exif values. The tests start from this record, change single fields where
// needed, and pass it with a freshly made condition to ExifConditionHolds. The last test covers
// the step above that, where the result of reading the file and the condition together give a
// display state.
ExifRecord Photo() {
    ExifRecord r;
    r.make = "FUJI PHOTO FILM CO., LTD.";  // as the reader gives it
    r.model = "DMC-FZ30";
    r.dateTaken = OleDateTime(2006, 10, 22, 15, 44, 29);
    r.flash = 1;
    r.isoSpeed = "100";
    r.exposureTime = "1/125";
    return r;
}

// One row of the text table: the condition kind, the text entered for it, and whether the record
// from Photo() meets it.
struct Case {
    int kind;
    const char* text;
    bool holds;
};

}  // namespace

TEST(ExifCondition, TextConditions) {
    // Kind 1 looks for the text anywhere in the maker, so "fuji" is enough, but blanks inside it
    // count: "film  co" with two fails. Kinds 4 and 6 compare the whole value, so "1/12" and
    // "1/1250" do not match "1/125". Kinds 7 and -1 do not hold.
    const Case cases[] = {
        {0, "", true},
        {1, "fuji", true},  // lower case matches upper case
        {1, "Fuji Photo Film Co.", true},  // as printed on the camera
        {1, "  co., ltd.  ", true},        // blanks at the ends do not count
        {1, "film  co", false},
        {1, "nikon", false},
        {2, "dmc-fz30", true},
        {2, " DMC-FZ30 ", true},
        {2, "DMC FZ30", false},
        {4, "1/125", true},
        {4, "1/12", false},
        {4, "1/1250", false},
        {6, "100", true},
        {6, "1000", false},
        {6, "10", false},
        {7, "", false},
        {-1, "", false},
    };
    const ExifRecord r = Photo();
    for (const Case& c : cases)
        EXPECT_EQ(ExifConditionHolds(r, MakeExifCondition(c.kind, c.text)), c.holds) << c.kind << " '" << c.text << "'";

    ExifRecord mixed = r;
    // Here the record has the mixed case and the trailing blank, so both sides of the comparison
    // need the same treatment.
    mixed.make = "Panasonic ";
    EXPECT_TRUE(ExifConditionHolds(mixed, MakeExifCondition(1, "PANASONIC")));
    EXPECT_TRUE(ExifConditionHolds(mixed, MakeExifCondition(1, "panasonic ")));
    // Multibyte text is left as it is by the upper-casing.
    EXPECT_EQ(ToUpperAscii("写真abc"), "写真ABC");

}

TEST(ExifCondition, FlashComparesBitZero) {
    struct FlashCase {
        std::optional<int> flash;
        bool fired;
    };
    // The higher bits carry other flash details: 5 is binary 101 and counts as fired, 24 is 11000
    // and does not, and 0x41 is 1000001 and does.
    const FlashCase cases[] = {{0, false},  {1, true},  {5, true},   {9, true},  {13, true}, {15, true},
                               {16, false}, {24, false}, {25, true}, {32, false}, {0x41, true}};
    ExifRecord r = Photo();
    for (const FlashCase& c : cases) {
        r.flash = c.flash;
        EXPECT_EQ(ExifConditionHolds(r, MakeExifCondition(5, "1")), c.fired) << *c.flash;
        EXPECT_EQ(ExifConditionHolds(r, MakeExifCondition(5, "0")), !c.fired) << *c.flash;
        // Adding 2 keeps bit zero but gives a text other than "0" or "1", e.g. "2" for flash 0.
        // Such a text must match nothing, so the condition's own number must not be cut down to
        // its lowest bit.
        EXPECT_FALSE(ExifConditionHolds(r, MakeExifCondition(5, std::to_string(*c.flash + 2)))) << *c.flash;
    }
    // A file without a flash value neither fired nor did not.
    r.flash.reset();
    EXPECT_FALSE(ExifConditionHolds(r, MakeExifCondition(5, "1")));
    EXPECT_FALSE(ExifConditionHolds(r, MakeExifCondition(5, "0")));
}

TEST(ExifCondition, DateRangeIsInclusiveToTheSecond) {
    const ExifRecord r = Photo();
    const OleDateTime taken = r.dateTaken;
    // Kind 3 takes its two bounds as extra arguments and leaves the text empty.
    auto holds = [&](const OleDateTime& from, const OleDateTime& to) {
        return ExifConditionHolds(r, MakeExifCondition(3, "", from, to));
    };
    EXPECT_TRUE(holds(taken, taken));
    EXPECT_TRUE(holds(OleDateTime(2006, 10, 22, 0, 0, 0), OleDateTime(2006, 10, 22, 23, 59, 59)));
    // The photo was taken at 15:44:29, so a range ending at :28 misses it, and so does one
    // starting at :30.
    EXPECT_FALSE(holds(OleDateTime(2006, 10, 22, 0, 0, 0), OleDateTime(2006, 10, 22, 15, 44, 28)));
    EXPECT_FALSE(holds(OleDateTime(2006, 10, 22, 15, 44, 30), OleDateTime(2007, 1, 1, 0, 0, 0)));
    // An invalid bound does not mean an open end: the range then holds no photo.
    EXPECT_FALSE(holds(OleDateTime::Invalid(), taken));

    // A photo without a usable date is never in a range, even one from 1899.
    ExifRecord undated = r;
    // OLE dates count days from 30 December 1899, so an invalid date treated as the number zero
    // would sit exactly on the lower bound below.
    undated.dateTaken = OleDateTime::Invalid();
    EXPECT_FALSE(ExifConditionHolds(undated, MakeExifCondition(3, "", OleDateTime(1899, 12, 30, 0, 0, 0),
                                                               OleDateTime(2100, 1, 1, 0, 0, 0))));
}

TEST(ExifCondition, MatchStateFollowsTheReadResult) {
    const ExifRecord r = Photo();
    const ExifCondition nikon = MakeExifCondition(1, "nikon");
    const ExifCondition any = MakeExifCondition(0, "");
    // State 1 is a match and 2 is Exif that does not match. Without Exif the state is 0 even for
    // the condition that accepts everything, and although r is still filled.
    EXPECT_EQ(ExifMatchState(kExifFound, r, any), 1);
    EXPECT_EQ(ExifMatchState(kExifFound, r, nikon), 2);
    EXPECT_EQ(ExifMatchState(kExifNone, r, any), 0);
    EXPECT_EQ(ExifMatchState(kExifOpenFailed, r, any), 0);
}
