// SPDX-License-Identifier: MIT
// Writes tiny files of every bundled format that claim about 200 megapixels
// (14000 x 14000) with next to no data behind the claim, for checking what a
// decode of each costs (see plugin-peak-rss):
//   crafted-pictures DIR
#include <cstdio>
#include <string>

#include "tests/plugins/CraftedPictures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: crafted-pictures DIR\n");
        return 2;
    }
    for (const auto& [name, bytes] : tessara::test::crafted::Pictures()) {
        const std::string path = std::string(argv[1]) + "/" + name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        const bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        if (!f || std::fclose(f) != 0 || !ok) {
            std::fprintf(stderr, "crafted-pictures: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
