// SPDX-License-Identifier: MIT
// Bundled plug-ins called directly on hostile input: data that ends at an
// unreadable page, so that a read past the input faults in any build.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/types.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "PluginFixtures.h"
#if defined(HAVE_PNG) && defined(HAVE_WEBP)
#include "CraftedPictures.h"
#endif
#include "platform/spi.h"

// While armed, the plug-ins' reads of a file get half of what they ask for
// and then an I/O error (this definition comes before the C library's).
static bool g_failReads = false;
extern "C" ssize_t pread(int fd, void* buf, size_t count, off_t offset) {
    using Fn = ssize_t (*)(int, void*, size_t, off_t);
    static const Fn real = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, "pread"));
    static int calls = 0;
    if (!g_failReads) return real(fd, buf, count, offset);
    if (calls++ % 2 == 1) {
        errno = EIO;
        return -1;
    }
    return real(fd, buf, count / 2, offset);
}

namespace tessara {
namespace {

// A bundled plug-in opened by path.
class Plugin {
public:
    explicit Plugin(const std::string& name) {
        const std::string path = std::string(TESSARA_PLUGIN_BUILD_DIR) + "/" + name + ".spi";
        if (!test::FileExists(path)) return;
        m_handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m_handle) return;
        m_getPicture = reinterpret_cast<spi_get_picture_fn>(::dlsym(m_handle, "GetPicture"));
        m_getInfo = reinterpret_cast<spi_get_picture_info_fn>(::dlsym(m_handle, "GetPictureInfo"));
    }
    ~Plugin() {
        if (m_handle) ::dlclose(m_handle);
    }
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    bool Loaded() const { return m_getPicture && m_getInfo; }

    // GetPicture on a memory block; the handles are freed, the rows kept in
    // *rows when asked. SPI_* result.
    int Picture(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>* rows = nullptr) const {
        spi_hlocal info = nullptr, bits = nullptr;
        const int r = m_getPicture(reinterpret_cast<const char*>(data), static_cast<int64_t>(size), SPI_INPUT_MEMORY,
                                   &info, &bits, nullptr, 0);
        if (r == SPI_OK && rows) {
            const auto* p = static_cast<const std::uint8_t*>(spi_local_lock(bits));
            rows->assign(p, p + spi_local_size(bits));
        }
        spi_local_free(info);
        spi_local_free(bits);
        return r;
    }
    // GetPicture on a file from its start; the handles are freed.
    int PictureFile(const std::string& path) const {
        spi_hlocal info = nullptr, bits = nullptr;
        const int r = m_getPicture(path.c_str(), 0, SPI_INPUT_FILE, &info, &bits, nullptr, 0);
        spi_local_free(info);
        spi_local_free(bits);
        return r;
    }
    int Info(const std::uint8_t* data, std::size_t size) const {
        spi_picture_info pi{};
        return m_getInfo(reinterpret_cast<const char*>(data), static_cast<int64_t>(size), SPI_INPUT_MEMORY, &pi);
    }

private:
    void* m_handle = nullptr;
    spi_get_picture_fn m_getPicture = nullptr;
    spi_get_picture_info_fn m_getInfo = nullptr;
};

// Bytes placed at the very end of a readable mapping, followed by a page
// that faults on any access.
class GuardedBytes {
public:
    explicit GuardedBytes(const std::vector<std::uint8_t>& bytes) {
        const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        m_length = (bytes.size() + page - 1) / page * page + page;
        void* p = ::mmap(nullptr, m_length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        m_base = static_cast<std::uint8_t*>(p);
        ::mprotect(m_base + m_length - page, page, PROT_NONE);
        m_data = m_base + m_length - page - bytes.size();
        std::memcpy(m_data, bytes.data(), bytes.size());
        m_size = bytes.size();
    }
    ~GuardedBytes() { ::munmap(m_base, m_length); }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;
    const std::uint8_t* Data() const { return m_data; }
    std::size_t Size() const { return m_size; }

private:
    std::uint8_t* m_base = nullptr;
    std::uint8_t* m_data = nullptr;
    std::size_t m_length = 0, m_size = 0;
};

void Put(std::vector<std::uint8_t>& v, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) v.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// File header and an info header of infoSize bytes (fields past the 40-byte
// core are zero), nothing after it.
std::vector<std::uint8_t> BmpHeaders(std::uint32_t infoSize, int bits, std::uint32_t compression) {
    std::vector<std::uint8_t> v = {'B', 'M'};
    Put(v, 14 + infoSize, 4);
    Put(v, 0, 4);
    Put(v, 14 + infoSize, 4);
    Put(v, infoSize, 4);
    Put(v, 1, 4);
    Put(v, 1, 4);
    Put(v, 1, 2);
    Put(v, static_cast<std::uint32_t>(bits), 2);
    Put(v, compression, 4);
    v.resize(14 + infoSize, 0);
    return v;
}

TEST(HostilePlugins, BmpHeadersCutAtTheirEndAreRefusedWithoutReadingPast) {
    Plugin bmp("bmp");
    if (!bmp.Loaded()) GTEST_SKIP() << "bmp.spi was not built";
    struct Case {
        std::uint32_t infoSize;
        int bits;
        std::uint32_t compression;
    } const cases[] = {
        {52, 32, 6},   // three masks in the header, the alpha mask would follow it
        {52, 16, 6},
        {40, 32, 3},   // all masks would follow the header
        {40, 32, 6},
        {56, 32, 6},
        {108, 32, 3},
        {124, 16, 6},
        {40, 24, 0},
        {12, 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("header " + std::to_string(c.infoSize) + ", " + std::to_string(c.bits) + " bits, compression " +
                     std::to_string(c.compression));
        const GuardedBytes file(BmpHeaders(c.infoSize, c.bits, c.compression));
        EXPECT_EQ(bmp.Info(file.Data(), file.Size()), SPI_BROKEN_DATA);
        EXPECT_EQ(bmp.Picture(file.Data(), file.Size()), SPI_BROKEN_DATA);
    }
}

TEST(HostilePlugins, BmpAlphaMaskAfterAShortHeaderIsUsed) {
    Plugin bmp("bmp");
    if (!bmp.Loaded()) GTEST_SKIP() << "bmp.spi was not built";
    // 52-byte header with three masks, the alpha mask after it, one pixel.
    std::vector<std::uint8_t> v = BmpHeaders(52, 32, 6);
    const std::uint32_t masks[] = {0x00FF0000, 0x0000FF00, 0x000000FF};
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 4; ++i) v[14 + 40 + 4 * k + i] = static_cast<std::uint8_t>(masks[k] >> (8 * i));
    Put(v, 0xFF000000, 4);
    v[10] = static_cast<std::uint8_t>(v.size());
    Put(v, 0x00000000, 4);  // black, fully transparent: white over the background
    const GuardedBytes file(v);
    std::vector<std::uint8_t> rows;
    ASSERT_EQ(bmp.Picture(file.Data(), file.Size(), &rows), SPI_OK);
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(std::vector<std::uint8_t>(rows.begin(), rows.begin() + 3), std::vector<std::uint8_t>(3, 255));
}

TEST(HostilePlugins, AReadErrorIsReportedNotDecodedAsAShortFile) {
    Plugin bmp("bmp");
    if (!bmp.Loaded()) GTEST_SKIP() << "bmp.spi was not built";
    // A 24-bit 4 x 4 picture.
    std::vector<std::uint8_t> v = BmpHeaders(40, 24, 0);
    v.resize(v.size() + 4 * 12, 0x40);
    v[18] = v[22] = 4;
    test::TempDir dir;
    test::WriteFile(dir.File("a.bmp"), v);
    ASSERT_EQ(bmp.PictureFile(dir.File("a.bmp")), SPI_OK);
    g_failReads = true;
    const int r = bmp.PictureFile(dir.File("a.bmp"));
    g_failReads = false;
    EXPECT_EQ(r, SPI_FILE_READ_ERROR);
}

#if defined(HAVE_PNG) && defined(HAVE_WEBP)
// The plug-in that reads a crafted file, by its extension.
std::string PluginFor(const std::string& name) {
    const std::string ext = name.substr(name.rfind('.') + 1);
    return ext == "tif" ? "tiff" : ext;
}

std::size_t AddressSpaceBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

TEST(HostilePlugins, TinyFilesClaimingHugePicturesAreRefusedBeforeTheirMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit does not work with the address sanitizer";
#endif
    const auto files = test::crafted::Pictures();
    std::vector<std::unique_ptr<Plugin>> plugins;
    for (const auto& [name, bytes] : files) plugins.push_back(std::make_unique<Plugin>(PluginFor(name)));
    // In a child whose address space may grow by 256 MB only: a plug-in that
    // allocates the claimed picture before it checks the data fails for
    // memory instead of refusing the file as damaged.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(fds[0]);
        const rlimit limit{AddressSpaceBytes() + (256u << 20), RLIM_INFINITY};
        ::setrlimit(RLIMIT_AS, &limit);
        std::string report;
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (!plugins[i]->Loaded()) continue;
            const int r = plugins[i]->Picture(files[i].second.data(), files[i].second.size());
            if (r != SPI_BROKEN_DATA) report += files[i].first + " gave " + std::to_string(r) + "\n";
        }
        const ssize_t n = ::write(fds[1], report.data(), report.size());
        _exit(n == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    ::close(fds[1]);
    std::string report;
    char buf[256];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) report.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(report, "");
}
#endif

}  // namespace
}  // namespace tessara
