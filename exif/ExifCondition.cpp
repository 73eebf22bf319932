#include "exif/ExifCondition.h"

#include <cstdio>

namespace tessara {

std::string ToUpperAscii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

ExifCondition MakeExifCondition(int kind, const std::string& text, const OleDateTime& from, const OleDateTime& to) {
    ExifCondition c;
    c.kind = kind;
    c.text = ToUpperAscii(text);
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
        return record.dateTaken.IsValid() && condition.from.IsValid() && condition.to.IsValid() &&
               condition.from <= record.dateTaken && record.dateTaken <= condition.to;
    case kExifConditionExposure:
        return record.exposureTime == condition.text;
    case kExifConditionFlash: {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%d", record.flash);
        return condition.text == buf;
    }
    case kExifConditionIso:
        return record.isoSpeed == condition.text;
    default:
        return false;
    }
}

int ExifMatchState(int readResult, const ExifRecord& record, const ExifCondition& condition) {
    if (readResult != kExifFound) return 0;
    return ExifConditionHolds(record, condition) ? 1 : 2;
}

}  // namespace tessara
