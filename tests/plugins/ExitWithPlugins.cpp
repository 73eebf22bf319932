// SPDX-License-Identifier: MIT
// Loads every plug-in of a folder and leaves through exit() without
// unloading them: the exit must still end with status 0.
#include <dirent.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    DIR* dir = ::opendir(argv[1]);
    if (!dir) return 2;
    int loaded = 0;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() < 5 || name.compare(name.size() - 4, 4, ".spi") != 0) continue;
        if (!::dlopen((std::string(argv[1]) + "/" + name).c_str(), RTLD_NOW | RTLD_LOCAL)) return 3;
        ++loaded;
    }
    ::closedir(dir);
    std::printf("%d plug-ins loaded\n", loaded);
    std::exit(loaded > 0 ? 0 : 4);
}
