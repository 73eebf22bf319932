// SPDX-License-Identifier: MIT
// Helpers of the plug-in tests: files, the test plug-ins, and the shared
// temporary folders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace tessara::test {

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
void WriteFile(const std::string& path, const std::string& text);
std::vector<std::uint8_t> ReadFile(const std::string& path);
bool FileExists(const std::string& path);

// Copies test plug-in `variant` (mark1, mark2, archive, gap, noinfo,
// nopicture, stall, stop) into folder under the given file name.
void InstallTestPlugin(const std::string& variant, const std::string& folder, const std::string& fileName);

// A "TSTP" file for the test plug-ins (see TestPlugin.cpp); the palette in colour words.
std::vector<std::uint8_t> MakeTstp(int bits, int flags, int width, int height,
                                   const std::vector<std::uint32_t>& palette,
                                   const std::vector<std::uint8_t>& rows);

}  // namespace tessara::test
