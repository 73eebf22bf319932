// SPDX-License-Identifier: MIT
#include "shell/StringUtil.h"

#include <utility>

namespace tessara {

std::string StripSuffixLength(const std::string& text, const std::string& suffix) {
    if (text.size() < suffix.size()) return text;
    return text.substr(0, text.size() - suffix.size());
}

bool SplitAtComma(const std::string& text, std::string& head, std::string& rest) {
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) return false;
    std::string h = text.substr(0, comma);
    std::string r = text.substr(comma + 1);
    head = std::move(h);
    rest = std::move(r);
    return true;
}

}  // namespace tessara
