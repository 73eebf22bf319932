// SPDX-License-Identifier: MIT
#include "imageio/SusieHost.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/InputFile.h"
#include "platform/Paths.h"

namespace tessara {
namespace {

// A plug-in that answers every info number would otherwise keep the count
// growing for ever.
constexpr int kMaxFormats = 1024;

// Folds ASCII letters only, whatever the locale; bytes of other characters must match exactly.
bool EqualsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// "*.spi", without regard to case as on the file systems the format comes from.
bool HasSpiSuffix(const char* name) {
    std::size_t n = std::strlen(name);
    if (n < 4) return false;
    return EqualsNoCase(std::string(name + n - 4), ".spi");
}

// stat follows symbolic links, so a link to a regular file passes.
bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Gives null for a symbol the module lacks; the optional entry points are tested for that before
// use.
template <typename Fn>
Fn Lookup(void* module, const char* name) {
    return reinterpret_cast<Fn>(::dlsym(module, name));
}

// A plug-in's bitmap (at most 3 bytes a pixel) and its own working copy of
// the pixels, as estimated for the run's memory budget.
constexpr std::uint64_t kBytesPerPixelEstimate = 8;
// Limits what a header with huge dimensions can ask of the budget: 200 million pixels at 8 bytes
// make 1.6 GB.
constexpr long long kPixelEstimateCap = 200LL * 1000 * 1000;

// LoadPicture passes its DecodeLimits pointer as the user value. A non-zero return tells the
// plug-in to stop decoding.
int32_t StopWhenCancelled(int32_t, int32_t, intptr_t user) {
    return reinterpret_cast<const DecodeLimits*>(user)->Cancelled() ? 1 : 0;
}

}  // namespace

// ---- CSusiePlugin -----------------------------------------------------------

CSusiePlugin::CSusiePlugin(CSusiePlugin&& o) noexcept { *this = std::move(o); }

CSusiePlugin& CSusiePlugin::operator=(CSusiePlugin&& o) noexcept {
    if (this != &o) {
        // The module held so far is closed first. The exchanges below then leave the source with a
        // null module, so the moved handle has a single owner and is not closed twice.
        Unload();
        reserved = std::exchange(o.reserved, nullptr);
        enabled = o.enabled;
        module = std::exchange(o.module, nullptr);
        fullPath = std::move(o.fullPath);
        fileName = std::move(o.fileName);
        type = std::exchange(o.type, 0);
        formatCount = std::exchange(o.formatCount, 0);
        extensions = std::move(o.extensions);
        descriptions = std::move(o.descriptions);
        GetPluginInfo = std::exchange(o.GetPluginInfo, nullptr);
        IsSupported = std::exchange(o.IsSupported, nullptr);
        GetPictureInfo = std::exchange(o.GetPictureInfo, nullptr);
        GetPicture = std::exchange(o.GetPicture, nullptr);
        GetPreview = std::exchange(o.GetPreview, nullptr);
        GetArchiveInfo = std::exchange(o.GetArchiveInfo, nullptr);
        GetFileInfo = std::exchange(o.GetFileInfo, nullptr);
        GetFile = std::exchange(o.GetFile, nullptr);
        ConfigurationDlg = std::exchange(o.ConfigurationDlg, nullptr);
        o.fullPath.clear();
        o.fileName.clear();
        o.extensions.clear();
        o.descriptions.clear();
    }
    return *this;
}

// The entry points lead into the module's code and would dangle after dlclose, so they are cleared
// with it. With nothing loaded this only resets the fields, and enabled keeps its value.
void CSusiePlugin::Unload() {
    if (module) ::dlclose(module);
    module = nullptr;
    fullPath.clear();
    fileName.clear();
    extensions.clear();
    descriptions.clear();
    formatCount = 0;
    type = 0;
    GetPluginInfo = nullptr;
    IsSupported = nullptr;
    GetPictureInfo = nullptr;
    GetPicture = nullptr;
    GetPreview = nullptr;
    GetArchiveInfo = nullptr;
    GetFileInfo = nullptr;
    GetFile = nullptr;
    ConfigurationDlg = nullptr;
}

// Returns the plug-in's own result, or 0 when none is loaded. The text is cut at the first null
// byte, or at buflen if there is none.
int CSusiePlugin::Info(int infono, int buflen, std::string& text) const {
    text.clear();
    if (!GetPluginInfo) return 0;
    // One byte more than announced, so the text ends even when the plug-in
    // fills the whole buffer.
    std::vector<char> buf(static_cast<std::size_t>(buflen) + 1, '\0');
    int r = GetPluginInfo(infono, buf.data(), buflen);
    text.assign(buf.data(), ::strnlen(buf.data(), static_cast<std::size_t>(buflen)));
    return r;
}

bool CSusiePlugin::LoadPlugin(const std::string& path, std::string* why) {
    Unload();
    if (path.empty()) return false;
    ::dlerror();
    // RTLD_NOW makes unresolved symbols fail here instead of in the middle of a decode. RTLD_LOCAL
    // keeps the module's symbols from resolving references in plug-ins loaded later, since they
    // all export the same names.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = ::dlerror();
        if (why) {
            *why = error ? error : "cannot be loaded";
            // dlerror names the file first; the caller knows it.
            if (why->rfind(path + ": ", 0) == 0) why->erase(0, path.size() + 2);
        }
        return false;
    }
    // This is the one required entry point. It is checked before any member is set, so a refused
    // module leaves the object unloaded.
    auto info = Lookup<spi_get_plugin_info_fn>(handle, "GetPluginInfo");
    if (!info) {
        if (why) *why = "no GetPluginInfo entry point";
        ::dlclose(handle);
        return false;
    }
    module = handle;
    GetPluginInfo = info;
    // PluginType asks through Info, which needs GetPluginInfo to be set already.
    type = PluginType();

    char resolved[PATH_MAX];
    fullPath = ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
    fileName = FileNameOf(fullPath);

    IsSupported = Lookup<spi_is_supported_fn>(handle, "IsSupported");
    GetPictureInfo = Lookup<spi_get_picture_info_fn>(handle, "GetPictureInfo");
    GetPicture = Lookup<spi_get_picture_fn>(handle, "GetPicture");
    GetPreview = Lookup<spi_get_preview_fn>(handle, "GetPreview");
    GetArchiveInfo = Lookup<spi_get_archive_info_fn>(handle, "GetArchiveInfo");
    GetFileInfo = Lookup<spi_get_file_info_fn>(handle, "GetFileInfo");
    GetFile = Lookup<spi_get_file_fn>(handle, "GetFile");
    ConfigurationDlg = Lookup<spi_configuration_dlg_fn>(handle, "ConfigurationDlg");
    ::dlerror();

    std::string text;
    formatCount = 0;
    // Format k has its extension under number 2k + 2 and its description under 2k + 3. If 2 and 4
    // answer but 6 returns 0, there are two formats.
    if (Info(2, 256, text) != 0) {
        formatCount = 1;
        while (formatCount < kMaxFormats && Info(2 * formatCount + 2, 256, text) != 0) ++formatCount;
    }
    extensions.reserve(static_cast<std::size_t>(formatCount));
    descriptions.reserve(static_cast<std::size_t>(formatCount));
    // Both lists get one entry per format even when a text comes back empty, so index k means the
    // same format in each.
    for (int k = 0; k < formatCount; ++k) {
        Info(2 * k + 2, 256, text);
        extensions.push_back(text);
        Info(2 * k + 3, 256, text);
        descriptions.push_back(text);
    }
    return true;
}

std::uint8_t CSusiePlugin::PluginType() const {
    std::string v;
    int r = Info(0, 9, v);
    // The code needs at least four characters starting with "00"; the next two select the type, so
    // "00IN" gives 1. Type 0 stands for anything unrecognised, and LoadPlugins refuses it.
    if (r <= 3 || v.size() < 4 || v[0] != '0' || v[1] != '0') return 0;
    const std::string kind = v.substr(2, 2);
    static const struct {
        const char* code;
        std::uint8_t type;
    } kTypes[] = {{"IN", 1}, {"IM", 129}, {"AN", 2}, {"AM", 130}, {"XN", 4}, {"XM", 132}, {"CN", 16}, {"EN", 32}};
    for (const auto& t : kTypes)
        if (kind == t.code) return t.type;
    return 0;
}

// k counts from 0. The description decides whether the format exists; the result of the extension
// query is ignored.
bool CSusiePlugin::GetFormat(int k, std::string& description, std::string& extension) const {
    if (Info(2 * k + 3, 256, description) <= 0) return false;
    Info(2 * k + 2, 256, extension);
    return true;
}

// ---- CSusieHost -------------------------------------------------------------

int CSusieHost::OnPluginAdded(const std::string&, const std::string&, int) { return 1; }

void CSusieHost::OnPluginRefused(const std::string&, const std::string&) {}

int CSusieHost::LoadPlugins(const std::string& folder) {
    // Relative folders are refused, so what gets loaded does not depend on the working directory.
    if (folder.empty() || folder[0] != '/') return 0;
    std::string dir = folder;
    if (dir.size() > 1 && dir.back() != '/') dir += '/';

    DIR* d = ::opendir(dir.c_str());
    if (!d) return 0;
    // Names are compared with plug-ins from earlier calls, not with those found in this folder.
    // The folder loaded first therefore wins over later ones.
    const std::size_t oldSize = m_plugins.size();
    int accepted = 0;
    while (dirent* e = ::readdir(d)) {
        if (!HasSpiSuffix(e->d_name)) continue;
        const std::string path = dir + e->d_name;
        // dlopen would block on a FIFO; directories and devices are no plug-ins.
        if (!IsRegularFile(path)) {
            OnPluginRefused(path, "not a regular file");
            continue;
        }
        CSusiePlugin plugin;
        std::string why;
        if (!plugin.LoadPlugin(path, &why)) {
            OnPluginRefused(path, why);
            continue;
        }
        const unsigned kind = plugin.type & m_typeMask;
        // 128 is the bit that the codes ending in M add to their base type. Type 130 under a mask
        // of 129 leaves just that bit, so no wanted base type matched.
        if (kind == 0 || kind == 128) {
            OnPluginRefused(path, "not an image import plug-in");
            continue;
        }
        std::size_t earlier = 0;
        while (earlier < oldSize && !EqualsNoCase(m_plugins[earlier].fileName, plugin.fileName)) ++earlier;
        if (earlier < oldSize) {
            OnPluginRefused(path, "the same name as " + m_plugins[earlier].fullPath + ", loaded before");
            continue;
        }
        // The index reported to OnPluginAdded counts from 1.
        const int index = static_cast<int>(m_plugins.size()) + 1;
        // Copied before the move, which clears the source's fileName.
        const std::string name = plugin.fileName;
        m_plugins.push_back(std::move(plugin));
        OnPluginAdded(name, "", index);
        ++accepted;
    }
    ::closedir(d);
    // This may move the plug-ins to a new block, as push_back may, so pointers to them must not be
    // kept across a call.
    m_plugins.shrink_to_fit();
    return accepted;
}

// Returns 0 on success, 8 for missing arguments, 6 when the file cannot be opened or read or the
// head buffer cannot be allocated, and 2 when no plug-in delivered a picture. The early returns
// leave info and bits untouched, so the caller should set them to null beforehand, as DecodePlugin
// does. On success the caller owns both blocks, and the reservation stays held for them.
int CSusieHost::LoadPicture(const char* path, spi_hlocal* info, spi_hlocal* bits, spi_picture_info* pictureInfo,
                            BudgetReservation* reservation) {
    if (!path || !info || !bits) return 8;
    // A FIFO must not hang the caller; only regular files are read.
    struct stat st {};
    int fd = OpenInputFile(path, &st);
    if (fd < 0) return 6;
    const off_t fileBytes = st.st_size;
    // Zeroed, so that a file shorter than kHeadSize is followed by zeros rather than stray memory
    // when IsSupported examines it.
    auto* head = static_cast<char*>(std::calloc(kHeadSize, 1));
    if (!head) {
        ::close(fd);
        return 6;
    }
    std::size_t got = 0;
    while (got < static_cast<std::size_t>(kHeadSize)) {
        // read may deliver less than asked, hence the loop. An interrupted call is repeated, and
        // the end of the file simply leaves a shorter head.
        ssize_t n = ::read(fd, head + got, kHeadSize - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            std::free(head);
            return 6;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);

    int result = 2;
    for (CSusiePlugin& p : m_plugins) {
        // Cancelling ends the search with result 2, the same as when no plug-in fits.
        if (m_limits && m_limits->Cancelled()) break;
        if (!p.IsSupported || !p.GetPicture) continue;
        if (p.IsSupported(path, head) != 1) continue;
        // The picture's size comes first, so that its memory can be waited for.
        // Plug-ins read the whole file for it too: that is taken from the budget
        // as well, or one large file per thread would be held at once.
        BudgetReservation input;
        // A refused reservation ends the whole search, not just this plug-in's turn. Without a
        // reservation or limits, no budget is taken.
        if (reservation && m_limits && !input.Take(*m_limits, static_cast<std::uint64_t>(fileBytes))) break;
        spi_picture_info found{};
        bool haveInfo = false;
        if (p.GetPictureInfo) {
            haveInfo = p.GetPictureInfo(path, 0, 0, &found) == 0;
            if (!haveInfo) {
                // The failed call may have filled in part of the structure, so it is reset before
                // the second try at kRetryOffset.
                found = spi_picture_info{};
                haveInfo = p.GetPictureInfo(path, kRetryOffset, 0, &found) == 0;
            }
        }
        // Given back before the larger share is requested, so this call does not sit on one share
        // while asking for another.
        input.Release();
        if (reservation && m_limits) {
            // Without usable dimensions the estimate falls back to the file's size alone. A 4000 x
            // 3000 picture adds 12 million pixels, or 96 million bytes.
            const long long width = haveInfo ? std::max<long long>(found.width, 0) : 0;
            const long long height = haveInfo ? std::max<long long>(found.height, 0) : 0;
            const std::uint64_t pixels = static_cast<std::uint64_t>(std::min(width * height, kPixelEstimateCap));
            if (!reservation->Take(*m_limits, static_cast<std::uint64_t>(fileBytes) + pixels * kBytesPerPixelEstimate))
                break;
        }
        spi_progress_callback progress = m_progress;
        intptr_t progressData = m_progressData;
        // When the limits carry a cancel source, its callback takes the place of the host's own,
        // which then gets no progress calls for this picture.
        if (m_limits && m_limits->cancel) {
            progress = StopWhenCancelled;
            progressData = reinterpret_cast<intptr_t>(m_limits);
        }
        *info = nullptr;
        *bits = nullptr;
        int r = p.GetPicture(path, 0, 0, info, bits, progress, progressData);
        // 1 is the result of a decode stopped by the callback, so it is not retried at the other
        // offset; other failures are.
        if (r != 0 && r != 1) {
            *info = nullptr;
            *bits = nullptr;
            r = p.GetPicture(path, kRetryOffset, 0, info, bits, progress, progressData);
        }
        if (r != 0) {
            *info = nullptr;
            *bits = nullptr;
            // A failed decode moves on to the next plug-in that may recognise the file.
            continue;
        }
        // A plug-in that reports success without both blocks has not decoded the file.
        if (!*info || !*bits) {
            *info = spi_local_free(*info);
            *bits = spi_local_free(*bits);
            continue;
        }
        result = 0;
        if (pictureInfo) {
            *pictureInfo = found;
            // No text information crosses the interface (see spi.h).
            pictureInfo->text_info = 0;
        }
        break;
    }
    std::free(head);
    return result;
}

// Asks the enabled plug-ins again through GetFormat instead of adding up formatCount, so the total
// matches the entries BuildFilter writes.
int CSusieHost::CountFormats() const {
    int total = 0;
    std::string description, extension;
    for (const CSusiePlugin& p : m_plugins) {
        if (!p.enabled) continue;
        for (int k = 0; k < kMaxFormats && p.GetFormat(k, description, extension); ++k) ++total;
    }
    return total;
}

// The filter alternates labels and patterns, each closed by a bar. The returned reference is to
// m_filter, which the next call overwrites.
const std::string& CSusieHost::BuildFilter() {
    m_filter = "全てのﾌｧｲﾙ(*.*)|*.*|JPEGﾌｧｲﾙ(*.jpg;*.jpeg)|*.jpg;*.jpeg|";
    // With no formats the combined entry would have an empty pattern, so it is left out.
    if (CountFormats() == 0) return m_filter;
    std::string description, extension;
    m_filter += "全ての読込可能画像|";
    // Shared by all plug-ins, so a semicolon also separates one plug-in's last extension from the
    // next one's first: "*.png" and "*.bmp" become "*.png;*.bmp".
    bool first = true;
    for (const CSusiePlugin& p : m_plugins) {
        if (!p.enabled) continue;
        for (int k = 0; k < kMaxFormats && p.GetFormat(k, description, extension); ++k) {
            if (!first) m_filter += ';';
            first = false;
            m_filter += extension;
        }
    }
    m_filter += '|';
    // After the combined entry, each format gets one of its own, in the order the plug-ins were
    // loaded.
    for (const CSusiePlugin& p : m_plugins) {
        if (!p.enabled) continue;
        for (int k = 0; k < kMaxFormats && p.GetFormat(k, description, extension); ++k)
            m_filter += description + " (" + extension + ")|" + extension + "|";
    }
    return m_filter;
}

}  // namespace tessara
