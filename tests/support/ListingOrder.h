// SPDX-License-Identifier: MIT
// The order a folder walk must give, read plainly from the directories, for
// tests that check a walk keeps it.
#pragma once

#include <dirent.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace tessara::test {

// The entries of a folder in the order the directory gives them.
inline std::vector<std::string> ReaddirOrder(const std::string& folder) {
    std::vector<std::string> names;
    DIR* d = ::opendir(folder.c_str());
    while (const dirent* e = d ? ::readdir(d) : nullptr)
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    if (d) ::closedir(d);
    return names;
}

// The files of a folder tree depth first, each folder in its directory's order.
inline void ListingOrder(const std::string& folder, std::vector<std::string>& out) {
    for (const std::string& name : ReaddirOrder(folder)) {
        const std::string path = folder + "/" + name;
        if (std::filesystem::is_directory(path))
            ListingOrder(path, out);
        else
            out.push_back(path);
    }
}

}  // namespace tessara::test
