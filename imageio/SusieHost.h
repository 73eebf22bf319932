// SPDX-License-Identifier: MIT
// Image plug-in host: loads "*.spi" shared objects from the plug-in folders,
// keeps a table of the import plug-ins, asks them in turn to decode a file and
// builds the file dialog's filter text from the formats they announce.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imageio/DecodeBudget.h"
#include "platform/spi.h"

namespace tessara {

// One loaded plug-in. Move-only: the record owns its module.
class CSusiePlugin {
public:
    CSusiePlugin() = default;
    ~CSusiePlugin() { Unload(); }
    CSusiePlugin(const CSusiePlugin&) = delete;
    CSusiePlugin& operator=(const CSusiePlugin&) = delete;
    CSusiePlugin(CSusiePlugin&& o) noexcept;
    CSusiePlugin& operator=(CSusiePlugin&& o) noexcept;

    // Loads the shared object at path (unloading whatever the record held).
    // Fails when it cannot be loaded or does not export GetPluginInfo; then
    // *why, when given, says which.
    bool LoadPlugin(const std::string& path, std::string* why = nullptr);
    // Frees the module and empties the record.
    void Unload();

    // Type code from the version string: 1 "00IN", 129 "00IM", 2 "00AN",
    // 130 "00AM", 4 "00XN", 132 "00XM", 16 "00CN", 32 "00EN", else 0.
    std::uint8_t PluginType() const;
    // Format k: its description and extension pattern; false when there is none.
    bool GetFormat(int k, std::string& description, std::string& extension) const;

    bool Loaded() const { return module != nullptr; }

    void* reserved = nullptr;
    int enabled = 1;
    void* module = nullptr;   // dlopen handle; null when the record is empty
    std::string fullPath;     // the path as loaded (realpath)
    std::string fileName;     // name and extension of fullPath
    std::uint8_t type = 0;
    int formatCount = 0;
    std::vector<std::string> extensions;
    std::vector<std::string> descriptions;

    spi_get_plugin_info_fn GetPluginInfo = nullptr;
    spi_is_supported_fn IsSupported = nullptr;
    spi_get_picture_info_fn GetPictureInfo = nullptr;
    spi_get_picture_fn GetPicture = nullptr;
    spi_get_preview_fn GetPreview = nullptr;
    spi_get_archive_info_fn GetArchiveInfo = nullptr;
    spi_get_file_info_fn GetFileInfo = nullptr;
    spi_get_file_fn GetFile = nullptr;
    spi_configuration_dlg_fn ConfigurationDlg = nullptr;

private:
    // Text number infono through GetPluginInfo into a buffer of buflen bytes;
    // returns the plug-in's answer.
    int Info(int infono, int buflen, std::string& text) const;
};

class CSusieHost {
public:
    CSusieHost() = default;
    virtual ~CSusieHost() = default;
    CSusieHost(const CSusieHost&) = delete;
    CSusieHost& operator=(const CSusieHost&) = delete;

    // Loads every "*.spi" of the folder, in directory order, and appends the
    // accepted ones to the table; returns how many were accepted. A plug-in
    // whose file name (without regard to case) matches one loaded by an
    // earlier call is skipped. Relative folders are refused: plug-ins are
    // never loaded from the current directory.
    int LoadPlugins(const std::string& folder);

    // 0 success, 2 no plug-in decoded the file, 6 the file cannot be opened
    // or read or memory ran out, 8 a missing path or handle pointer. On
    // success *info holds the bitmap header and palette, *bits the rows; both
    // belong to the caller (spi_local_free). The picture's information is
    // asked for before the picture: with limits set and a reservation given,
    // the estimated memory of the decode is taken into it first.
    int LoadPicture(const char* path, spi_hlocal* info, spi_hlocal* bits, spi_picture_info* pictureInfo,
                    BudgetReservation* reservation = nullptr);

    // The cancel flag (handed to the plug-ins as their progress callback) and
    // budget of later decodes; the limits must outlive the host's use of them.
    void SetLimits(const DecodeLimits* limits) { m_limits = limits; }

    // The filter text of the image file dialogs: description|pattern| pairs.
    const std::string& BuildFilter();
    // Number of formats announced by the enabled plug-ins.
    int CountFormats() const;

    // Called once for each plug-in accepted while loading (index = slot + 1).
    virtual int OnPluginAdded(const std::string& fileName, const std::string& text, int index);
    // Called once for each "*.spi" file of a folder that was not accepted.
    virtual void OnPluginRefused(const std::string& path, const std::string& reason);

    const std::vector<CSusiePlugin>& Plugins() const { return m_plugins; }
    std::vector<CSusiePlugin>& Plugins() { return m_plugins; }
    const std::string& Filter() const { return m_filter; }

    // Size of the head buffer handed to IsSupported.
    static constexpr int kHeadSize = 2048;
    // Start offset of the second attempt (a 128-byte MacBinary header).
    static constexpr int kRetryOffset = 128;

private:
    std::vector<CSusiePlugin> m_plugins;
    std::string m_filter;
    std::uint8_t m_typeMask = 1;
    spi_progress_callback m_progress = nullptr;
    intptr_t m_progressData = 0;
    const DecodeLimits* m_limits = nullptr;
};

}  // namespace tessara
