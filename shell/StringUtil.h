// SPDX-License-Identifier: MIT
// Small text helpers shared by several subsystems.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tessara {

// The text without its last suffix.size() bytes; a shorter text comes back whole.
std::string StripSuffixLength(const std::string& text, const std::string& suffix);

// Splits at the first comma, byte by byte: head is every byte before it, rest
// every byte after it (an empty head is allowed). False for an empty text or
// a text without a comma (head and rest are then left as they were).
bool SplitAtComma(const std::string& text, std::string& head, std::string& rest);

// Length of the well-formed UTF-8 sequence at text[i] (overlong forms,
// surrogates and cut-off sequences are not), 0 when there is none.
std::size_t Utf8Length(const std::string& text, std::size_t i);

// Decimal integers. ParseDecimal takes a whole text: digits, after a '-' only
// when low is negative; no blank and no '+'; false (value left alone) unless
// the number lies in [low, high]. LeadingDecimal reads as far as the digits at
// the start of text go, after an optional '+' or '-', and clamps the number to
// the int range; 0 when there is no digit.
bool ParseDecimal(std::string_view text, long long low, long long high, long long& value);
int LeadingDecimal(std::string_view text);

}  // namespace tessara
