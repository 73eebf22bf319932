// SPDX-License-Identifier: MIT
// "shortcut.csv" lines, the window rectangle text and the comma split.
#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/Favourites.h"
#include "shell/StringUtil.h"
#include "shell/WindowRect.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto favourites = tessara::ParseFavourites(text);
    // Writing and reading again keeps every path.
    const auto again = tessara::ParseFavourites(tessara::SerializeFavourites(favourites));
    if (again.size() != favourites.size()) __builtin_trap();
    for (std::size_t i = 0; i < again.size(); ++i)
        if (again[i].path != favourites[i].path) __builtin_trap();
    (void)tessara::ParseWindowRect(text);
    std::string head, rest;
    if (tessara::SplitAtComma(text, head, rest) && head.size() + rest.size() + 1 != text.size()) __builtin_trap();
    return 0;
}
