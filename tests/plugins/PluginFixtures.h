// SPDX-License-Identifier: MIT
// Helpers of the plug-in tests: temporary folders, files, the test plug-ins.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessara::test {

// A fresh folder under the temporary directory, removed with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return m_path; }
    // Path of name inside the folder (a sub-folder is created when asked).
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    std::string SubDir(const std::string& name) const;

private:
    std::string m_path;
};

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
void WriteFile(const std::string& path, const std::string& text);
std::vector<std::uint8_t> ReadFile(const std::string& path);
bool FileExists(const std::string& path);

// Copies test plug-in `variant` (mark1, mark2, archive, gap, noinfo,
// nopicture) into folder under the given file name.
void InstallTestPlugin(const std::string& variant, const std::string& folder, const std::string& fileName);

// A "TSTP" file for the test plug-ins (see TestPlugin.cpp); the palette in colour words.
std::vector<std::uint8_t> MakeTstp(int bits, int flags, int width, int height,
                                   const std::vector<std::uint32_t>& palette,
                                   const std::vector<std::uint8_t>& rows);

}  // namespace tessara::test
