#include "shell/StringUtil.h"

namespace tessara {

std::string StripSuffixLength(const std::string& text, const std::string& suffix) {
    if (text.size() < suffix.size()) return text;
    return text.substr(0, text.size() - suffix.size());
}

}  // namespace tessara
