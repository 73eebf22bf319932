// SPDX-License-Identifier: MIT
// Peak memory of one decode per file: each file is decoded in a child
// process by the first bundled plug-in that takes it (IsSupported on the
// first 2,048 bytes, then GetPicture from the file), and the child's peak
// resident size is reported with its result and time.
//   plugin-peak-rss PLUGIN_DIR FILE...
// Output: one line per file: result (SPI code), peak RSS in MiB, wall ms, name.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/spi.h"

namespace {

int DecodeOnce(const std::string& pluginDir, const char* path) {
    char head[2048] = {};
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 100;
    if (::read(fd, head, sizeof head) < 0) return 100;
    ::close(fd);
    DIR* dir = ::opendir(pluginDir.c_str());
    if (!dir) return 101;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string n = e->d_name;
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".spi") == 0) names.push_back(pluginDir + "/" + n);
    }
    ::closedir(dir);
    for (const std::string& name : names) {
        void* h = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!h) continue;
        auto isSupported = reinterpret_cast<spi_is_supported_fn>(::dlsym(h, "IsSupported"));
        auto getPicture = reinterpret_cast<spi_get_picture_fn>(::dlsym(h, "GetPicture"));
        if (!isSupported || !getPicture || isSupported(path, head) != 1) continue;
        spi_hlocal info = nullptr, bits = nullptr;
        const int r = getPicture(path, 0, SPI_INPUT_FILE, &info, &bits, nullptr, 0);
        spi_local_free(info);
        spi_local_free(bits);
        return r;
    }
    return SPI_NOT_SUPPORTED;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: plugin-peak-rss PLUGIN_DIR FILE...\n");
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = ::fork();
        if (pid < 0) return 1;
        if (pid == 0) _exit(DecodeOnce(argv[1], argv[i]));
        int status = 0;
        rusage usage{};
        if (::wait4(pid, &status, 0, &usage) != pid) return 1;
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const int result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::printf("%3d %8.1f %9.1f  %s\n", result, static_cast<double>(usage.ru_maxrss) / 1024.0, ms, argv[i]);
    }
    return 0;
}
