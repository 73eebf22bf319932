// SPDX-License-Identifier: MIT
// The temporary folder of the tests: a fresh folder under the temporary
// directory, removed with its contents on destruction.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tessara::test {

class TempDir {
public:
    TempDir() {
        std::string templ = (std::filesystem::temp_directory_path() / "tessara-test-XXXXXX").string();
        if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
        m_path = templ;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    // The path of a sub-folder, created with its parents.
    std::string SubDir(const std::string& name) const {
        std::string p = File(name);
        std::filesystem::create_directories(p);
        return p;
    }

private:
    std::string m_path;
};

}  // namespace tessara::test
