// SPDX-License-Identifier: MIT
#include "imageio/ImageTool.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "codec/Cipher.h"
#include "imageio/SusieHost.h"
#include "platform/InputFile.h"
#include "platform/Paths.h"

namespace tessara {

int CUtility::IsJpegFile(const std::string& path) {
    const int fd = OpenInputFile(path);
    if (fd < 0) return 0;
    unsigned char head[2] = {0, 0};
    const ssize_t n = ::pread(fd, head, 2, 0);
    ::close(fd);
    return IsJpegHead(head, n > 0 ? static_cast<std::size_t>(n) : 0);
}

int CUtility::IsJpegHead(const unsigned char* bytes, std::size_t n) {
    unsigned char head[3] = {0, 0, 0};
    std::memcpy(head, bytes, n < 2 ? n : 2);
    int len = head[0] == 0 ? 0 : (head[1] == 0 ? 1 : 2);
    char hex[5];
    CCipher().Bin2CharHex(hex, head, len);
    return std::strcmp(hex, "FFD8") == 0 ? 1 : 0;
}

CInputFile::CInputFile(const std::string& path, std::vector<char>& buffer) : m_file(nullptr) {
    const int fd = OpenInputFile(path);
    if (fd < 0) return;
    m_file = ::fdopen(fd, "rb");
    if (!m_file) {
        ::close(fd);
        return;
    }
    std::setvbuf(m_file, buffer.data(), _IOFBF, buffer.size());
}

CInputFile::~CInputFile() {
    if (m_file) std::fclose(m_file);
}

bool CInputFile::IsJpeg() {
    unsigned char head[2];
    const std::size_t n = std::fread(head, 1, 2, m_file);
    std::fseek(m_file, 0, SEEK_SET);
    return CUtility::IsJpegHead(head, n) == 1;
}

CImageTool::CImageTool() : m_host(std::make_unique<CSusieHost>()) {
    for (const std::string& folder : GetPluginFolders()) m_host->LoadPlugins(folder);
}

CImageTool::CImageTool(const std::vector<std::string>& pluginFolders) : m_host(std::make_unique<CSusieHost>()) {
    for (const std::string& folder : pluginFolders) m_host->LoadPlugins(folder);
}

CImageTool::~CImageTool() = default;

void CImageTool::SetLimits(const DecodeLimits& limits) {
    m_limits = limits;
    m_host->SetLimits(&m_limits);
}

int CImageTool::Decode(const std::string& path, PixelImage& image) {
    return CUtility::IsJpegFile(path) ? DecodeJpeg(path, image) : DecodePlugin(path, image);
}

}  // namespace tessara
