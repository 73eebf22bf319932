// SPDX-License-Identifier: MIT
// The test of one Exif record against the Exif search's condition, shared by
// the search window's worker and the command line.
#pragma once

#include <string>

#include "exif/ExifReader.h"
#include "platform/OleDateTime.h"

namespace tessara {

// Condition kinds, in the order of the search window's radio group.
enum ExifConditionKind {
    kExifConditionAny = 0,       // every file with Exif
    kExifConditionMaker = 1,     // make contains the text (blanks at its ends dropped)
    kExifConditionModel = 2,     // model contains the text (blanks at its ends dropped)
    kExifConditionDate = 3,      // from <= date taken <= to
    kExifConditionExposure = 4,  // exposure time text equals the text
    kExifConditionFlash = 5,     // "1": the flash fired (bit 0 set), "0": it did not
    kExifConditionIso = 6,       // ISO speed text equals the text
};

struct ExifCondition {
    int kind = kExifConditionAny;
    std::string text;  // upper case (see MakeExifCondition)
    OleDateTime from = OleDateTime::Invalid();
    OleDateTime to = OleDateTime::Invalid();
};

// ASCII letters raised; every other byte (multibyte text included) unchanged.
std::string ToUpperAscii(std::string text);

// A condition with its text upper-cased, as the search compares it; a maker or
// model text also loses the blanks at its ends.
ExifCondition MakeExifCondition(int kind, const std::string& text, const OleDateTime& from = OleDateTime::Invalid(),
                                const OleDateTime& to = OleDateTime::Invalid());

// Whether a record read with Exif satisfies the condition. Make and model are
// upper-cased before the containment test; exposure time and ISO speed
// compare exactly on the bytes. A date condition never holds for an invalid
// date taken or range, a flash condition never for a file without a flash
// value. An unknown kind never holds.
bool ExifConditionHolds(const ExifRecord& record, const ExifCondition& condition);

// The match state for a ReadExif result: 0 for a file without Exif (or one
// that could not be opened), 1 when the condition holds, else 2.
int ExifMatchState(int readResult, const ExifRecord& record, const ExifCondition& condition);

}  // namespace tessara
