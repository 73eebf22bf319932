// SPDX-License-Identifier: MIT
#include "shell/StringUtil.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <utility>

namespace tessara {
namespace {

// A sign and the digits after it at the start of a text.
struct SignedDigits {
    std::size_t length = 0;  // bytes of the sign and digits; 0 when there is no digit
    bool negative = false;
    bool overflow = false;   // the digits do not fit in magnitude
    std::uint64_t magnitude = 0;
};

// Takes at most one sign and leaves the digits to from_chars. When they overflow, length still
// spans all of them but magnitude stays 0, so callers must test overflow before they trust
// magnitude.
SignedDigits ReadSignedDigits(std::string_view text, bool plusAllowed) {
    SignedDigits d;
    std::size_t sign = 0;
    if (!text.empty() && (text[0] == '-' || (plusAllowed && text[0] == '+'))) {
        d.negative = text[0] == '-';
        sign = 1;
    }
    // Unsigned, so that no second sign is taken.
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data() + sign, end, d.magnitude);
    // A sign with no digit after it gives the empty result, with negative cleared, so
    // LeadingDecimal("-x") is 0.
    if (error == std::errc::invalid_argument) return {};
    d.overflow = error == std::errc::result_out_of_range;
    d.length = static_cast<std::size_t>(stop - text.data());
    return d;
}

}  // namespace

bool ParseDecimal(std::string_view text, long long low, long long high, long long& value) {
    const SignedDigits d = ReadSignedDigits(text, false);
    // A length short of the text means something follows the digits, as in "12a". With low at 0 or
    // above even "-0" is refused.
    if (d.length == 0 || d.length != text.size() || d.overflow || (d.negative && low >= 0)) return false;
    // -LLONG_MIN as an unsigned magnitude.
    constexpr std::uint64_t kMostNegative = static_cast<std::uint64_t>(LLONG_MAX) + 1;
    long long v = 0;
    if (d.negative) {
        if (d.magnitude > kMostNegative) return false;
        // LLONG_MIN has no positive counterpart in long long, so negating its magnitude would
        // overflow; it is chosen directly.
        v = d.magnitude == kMostNegative ? LLONG_MIN : -static_cast<long long>(d.magnitude);
    } else {
        if (d.magnitude > static_cast<std::uint64_t>(LLONG_MAX)) return false;
        v = static_cast<long long>(d.magnitude);
    }
    if (v < low || v > high) return false;
    value = v;
    return true;
}

int LeadingDecimal(std::string_view text) {
    const SignedDigits d = ReadSignedDigits(text, true);
    if (d.negative) {
        constexpr std::uint64_t kMostNegative = static_cast<std::uint64_t>(INT_MAX) + 1;
        // With a 32-bit int, a magnitude from 2147483648 up becomes INT_MIN here, so the negation
        // below always fits.
        if (d.overflow || d.magnitude >= kMostNegative) return INT_MIN;
        return -static_cast<int>(d.magnitude);
    }
    if (d.overflow || d.magnitude > static_cast<std::uint64_t>(INT_MAX)) return INT_MAX;
    return static_cast<int>(d.magnitude);
}

std::string StripSuffixLength(const std::string& text, const std::string& suffix) {
    if (text.size() < suffix.size()) return text;
    return text.substr(0, text.size() - suffix.size());
}

bool SplitAtComma(const std::string& text, std::string& head, std::string& rest) {
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) return false;
    // Both parts are copied before either output is assigned, so head or rest may be the same
    // string as text.
    std::string h = text.substr(0, comma);
    std::string r = text.substr(comma + 1);
    head = std::move(h);
    rest = std::move(r);
    return true;
}

// The lead byte fixes the length and the range of the second byte; later bytes need only lie in
// 0x80 to 0xBF. i must be below text.size(), since the terminating zero would count as a
// character.
std::size_t Utf8Length(const std::string& text, std::size_t i) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = at(i);
    if (c < 0x80) return 1;
    std::size_t n = 0;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    // 0xC0 and 0xC1 could only start overlong forms, and bytes above 0xF4 would pass U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;  // no encoded surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // The length is tested first, so no byte past the end is examined: "\xE2\x82" needs three
    // bytes, has two and gives 0.
    if (text.size() - i < n || at(i + 1) < low || at(i + 1) > high) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
    return n;
}

}  // namespace tessara
