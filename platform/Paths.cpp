// SPDX-License-Identifier: MIT
#include "platform/Paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tessara {

// Only the presence of this file counts; its contents are not read.
const char* const kPortableMarkerName = "tessara.portable";

namespace {

std::string WithSlash(std::string p) {
    // An empty path becomes "/", the root.
    if (p.empty() || p.back() != '/') p += '/';
    return p;
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    // An empty HOME is treated like an unset one; both give the root folder.
    return home && *home ? home : "/";
}

std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

std::string TrimSlash(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

// Reads one XDG user directory (XDG_DESKTOP_DIR, XDG_DOCUMENTS_DIR) from user-dirs.dirs.
std::string UserDir(const char* key, const char* fallbackName) {
    // If the file is missing, the first getline fails and the fallback name below the home folder
    // is used.
    std::ifstream in(GetConfigHome() + "/user-dirs.dirs");
    std::string line;
    const std::string prefix = std::string(key) + "=\"";
    while (std::getline(in, line)) {
        // The key must start the line and be followed directly by =" so comments and indented
        // lines are passed over.
        if (line.rfind(prefix, 0) != 0) continue;
        std::string v = line.substr(prefix.size());
        if (!v.empty() && v.back() == '"') v.pop_back();
        // Only a leading $HOME is expanded; 5 is its length. With HOME=/home/u, "$HOME/Bilder"
        // becomes /home/u/Bilder.
        if (v.rfind("$HOME", 0) == 0) v = HomeFolder() + v.substr(5);
        return TrimSlash(v);
    }
    return TrimSlash(HomeFolder()) + "/" + fallbackName;
}

// A folder given relative to the executable's, ending in "/"; the program
// folder is the executable's resolved path, so ".." may be folded lexically.
std::string FromProgramFolder(const char* relative) {
    const std::filesystem::path p = std::filesystem::path(GetProgramFolder()) / relative;
    // From /opt/app/bin/ and ../share this makes /opt/app/share/.
    return WithSlash(p.lexically_normal().string());
}

}  // namespace

std::string GetProgramFolder() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "./";
    // readlink does not end the text with a zero byte, so the length has to come from its return
    // value.
    std::string exe(buf, static_cast<std::size_t>(n));
    std::size_t slash = exe.rfind('/');
    // The slash is kept, so callers can append a name directly.
    return slash == std::string::npos ? "./" : exe.substr(0, slash + 1);
}

std::string GetDataFolder() { return FromProgramFolder(TESSARA_BIN_TO_DATA); }

std::vector<std::string> GetPluginFolders() {
    std::vector<std::string> out;
    // Without a known program folder its plug-ins are not looked for: a
    // relative path would load native code from the working directory.
    const std::string own = FromProgramFolder(TESSARA_BIN_TO_PLUGINS);
    // When GetProgramFolder falls back to "./", a relative setting stays relative here and fails
    // this test. The user's own plug-in folder is listed in either case, after the program's.
    if (!own.empty() && own.front() == '/') out.push_back(own);
    out.push_back(GetDataHome() + "/tessara/plugins/");
    return out;
}

bool IsPortableFolder(const std::string& folder) {
    struct stat st {};
    // stat follows symbolic links, and a marker of any file type is accepted.
    return ::stat(JoinPath(folder, kPortableMarkerName).c_str(), &st) == 0;
}

std::string GetSpecialFolderPath(int id) {
    switch (id) {
    case 0:
    case 16:
        return UserDir("XDG_DESKTOP_DIR", "Desktop");
    case 5:
        return UserDir("XDG_DOCUMENTS_DIR", "Documents");
    default:
        // An unknown id gets the home folder, not an empty path.
        return TrimSlash(HomeFolder());
    }
}

// As with the three folders below, an empty variable counts as unset, and trailing slashes are cut
// so that callers can append "/name".
std::string GetConfigHome() { return TrimSlash(EnvOr("XDG_CONFIG_HOME", TrimSlash(HomeFolder()) + "/.config")); }

std::string GetDataHome() { return TrimSlash(EnvOr("XDG_DATA_HOME", TrimSlash(HomeFolder()) + "/.local/share")); }

std::string GetCacheHome() { return TrimSlash(EnvOr("XDG_CACHE_HOME", TrimSlash(HomeFolder()) + "/.cache")); }

std::string GetStateHome() { return TrimSlash(EnvOr("XDG_STATE_HOME", TrimSlash(HomeFolder()) + "/.local/state")); }

std::string JoinPath(const std::string& folder, const std::string& name) {
    // Adding a slash to an empty folder would turn a relative name into one below the root.
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::string FileNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // A path ending in "/" gives an empty name.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace tessara
