// SPDX-License-Identifier: MIT
// Runs a fuzz target's entry point once on every file of the given files and
// folders (no libFuzzer): the normal test build replays the seed corpus.
#include <dirent.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Replaces the fuzzer's driver with a plain loop. main passes each argument to Replay, which
// descends into folders and hands whole file contents to the linked entry point. Counts add up on
// the way back, and a negative one ends the run with exit code 1.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

int Replay(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
        return -1;
    }
    if (S_ISDIR(st.st_mode)) {
        int n = 0;
        DIR* dir = ::opendir(path.c_str());
        if (!dir) return -1;
        // Names are gathered and the handle closed before recursing, so one folder is open at a
        // time. Skipping leading dots also keeps "." and ".." from recursing forever.
        std::vector<std::string> names;
        while (const dirent* e = ::readdir(dir))
            if (e->d_name[0] != '.') names.emplace_back(e->d_name);
        ::closedir(dir);
        for (const std::string& name : names) {
            int got = Replay(path + "/" + name);
            if (got < 0) return got;
            n += got;
        }
        return n;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    int total = 0;
    for (int i = 1; i < argc; ++i) {
        int n = Replay(argv[i]);
        if (n < 0) return 1;
        total += n;
    }
    std::printf("replayed %d inputs\n", total);
    // Zero inputs is a failure, so an empty corpus does not pass unnoticed.
    return total > 0 ? 0 : 1;
}
