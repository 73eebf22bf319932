// SPDX-License-Identifier: MIT
#include "PluginFixtures.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tessara::test {

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream in a failed state, so this one check covers both
    // opening and writing.
    if (!out) throw std::runtime_error("cannot write " + path);
}

void WriteFile(const std::string& path, const std::string& text) {
    WriteFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// A file that cannot be opened gives an empty vector, just as an empty file does.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

// Replaces a file already at the destination; copy_file throws if the variant was not built or the
// folder is missing.
void InstallTestPlugin(const std::string& variant, const std::string& folder, const std::string& fileName) {
    std::filesystem::copy_file(std::string(TEST_SPI_DIR) + "/" + variant + ".spi", folder + "/" + fileName,
                               std::filesystem::copy_options::overwrite_existing);
}

// Nothing is checked against the header, so tests can build damaged files; rows must already carry
// their stride padding.
std::vector<std::uint8_t> MakeTstp(int bits, int flags, int width, int height,
                                   const std::vector<std::uint32_t>& palette,
                                   const std::vector<std::uint8_t>& rows) {
    std::vector<std::uint8_t> f = {'T', 'S', 'T', 'P', static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(flags)};
    // Low byte first, in two's complement: -2 becomes FE FF, which the plug-in's I16 reads back as
    // -2.
    auto put16 = [&](int v) {
        f.push_back(static_cast<std::uint8_t>(v & 0xFF));
        f.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    };
    put16(width);
    put16(height);
    put16(static_cast<int>(palette.size()));
    // Blue sits in bits 16 to 23 of a colour word, so 0x00102030 is stored as 10 20 30 00.
    for (std::uint32_t c : palette) {
        f.push_back(static_cast<std::uint8_t>(c >> 16));  // blue
        f.push_back(static_cast<std::uint8_t>(c >> 8));   // green
        f.push_back(static_cast<std::uint8_t>(c));        // red
        f.push_back(0);
    }
    f.insert(f.end(), rows.begin(), rows.end());
    return f;
}

}  // namespace tessara::test
