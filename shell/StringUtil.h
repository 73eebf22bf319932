// Small text helpers shared by several subsystems.
#pragma once

#include <string>

namespace tessara {

// The text without its last suffix.size() bytes; a shorter text comes back whole.
std::string StripSuffixLength(const std::string& text, const std::string& suffix);

}  // namespace tessara
