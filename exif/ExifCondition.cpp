// SPDX-License-Identifier: MIT
#include "exif/ExifCondition.h"

namespace tessara {
namespace {

// Decides whether an Exif record meets a search condition. MakeExifCondition prepares the text
// once, then ExifMatchState tests each record through ExifConditionHolds and gives the state the
// window filters and labels rows by. Conditions should be built by MakeExifCondition, since maker
// and model are compared in upper case.
std::string TrimBlanks(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string ToUpperAscii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

ExifCondition MakeExifCondition(int kind, const std::string& text, const OleDateTime& from, const OleDateTime& to) {
    ExifCondition c;
    c.kind = kind;
    // For a maker, " acme " becomes "ACME"; other kinds keep their blanks.
    c.text = ToUpperAscii(kind == kExifConditionMaker || kind == kExifConditionModel ? TrimBlanks(text) : text);
    c.from = from;
    c.to = to;
    return c;
}

bool ExifConditionHolds(const ExifRecord& record, const ExifCondition& condition) {
    switch (condition.kind) {
    case kExifConditionAny:
        return true;
    case kExifConditionMaker:
        return ToUpperAscii(record.make).find(condition.text) != std::string::npos;
    case kExifConditionModel:
        return ToUpperAscii(record.model).find(condition.text) != std::string::npos;
    case kExifConditionDate:
        // Both ends belong to the range.
        return record.dateTaken.IsValid() && condition.from.IsValid() && condition.to.IsValid() &&
               condition.from <= record.dateTaken && record.dateTaken <= condition.to;
    case kExifConditionExposure:
        // Texts are compared, not values: "0.5" does not match "1/2".
        return record.exposureTime == condition.text;
    // The value's presence is checked before it is read, and the text before its first character
    // is used.
    case kExifConditionFlash:
        // Bit 0 of the flash value: "1" fired, "0" did not fire.
        return record.flash && (condition.text == "1" || condition.text == "0") &&
               (*record.flash & 1) == condition.text[0] - '0';
    case kExifConditionIso:
        return record.isoSpeed == condition.text;
    default:
        return false;
    }
}

int ExifMatchState(int readResult, const ExifRecord& record, const ExifCondition& condition) {
    // Without Exif the condition is not evaluated at all.
    if (readResult != kExifFound) return 0;
    return ExifConditionHolds(record, condition) ? 1 : 2;
}

}  // namespace tessara
