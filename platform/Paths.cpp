#include "platform/Paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace tessara {
namespace {

bool IsDirectory(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string WithSlash(std::string p) {
    if (p.empty() || p.back() != '/') p += '/';
    return p;
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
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
    std::ifstream in(GetConfigHome() + "/user-dirs.dirs");
    std::string line;
    const std::string prefix = std::string(key) + "=\"";
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) != 0) continue;
        std::string v = line.substr(prefix.size());
        if (!v.empty() && v.back() == '"') v.pop_back();
        if (v.rfind("$HOME", 0) == 0) v = HomeFolder() + v.substr(5);
        return TrimSlash(v);
    }
    return TrimSlash(HomeFolder()) + "/" + fallbackName;
}

}  // namespace

std::string GetProgramFolder() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "./";
    std::string exe(buf, static_cast<std::size_t>(n));
    std::size_t slash = exe.rfind('/');
    return slash == std::string::npos ? "./" : exe.substr(0, slash + 1);
}

std::string GetDataFolder() {
    std::string buildTree = GetProgramFolder() + "../share/tessara/";
    if (IsDirectory(buildTree)) return buildTree;
    return WithSlash(TESSARA_DATA_INSTALL_DIR);
}

std::vector<std::string> GetPluginFolders() {
    std::vector<std::string> out;
    std::string own = GetProgramFolder() + "../lib/tessara/plugins/";
    out.push_back(IsDirectory(own) ? own : WithSlash(TESSARA_PLUGIN_INSTALL_DIR));
    out.push_back(GetDataHome() + "/tessara/plugins/");
    return out;
}

std::string GetSpecialFolderPath(int id) {
    switch (id) {
    case 0:
    case 16:
        return UserDir("XDG_DESKTOP_DIR", "Desktop");
    case 5:
        return UserDir("XDG_DOCUMENTS_DIR", "Documents");
    default:
        return TrimSlash(HomeFolder());
    }
}

std::string GetConfigHome() { return TrimSlash(EnvOr("XDG_CONFIG_HOME", TrimSlash(HomeFolder()) + "/.config")); }

std::string GetDataHome() { return TrimSlash(EnvOr("XDG_DATA_HOME", TrimSlash(HomeFolder()) + "/.local/share")); }

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

}  // namespace tessara
