#include "shell/FolderWalk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <utility>

#include "platform/Paths.h"

namespace tessara {
namespace {

enum class Rule { All, With, Without };

struct DirId {
    dev_t dev;
    ino_t ino;
};

// The folders on the way down from the walk's start: a directory link that
// leads back to one of them would make the walk endless, so it is not entered.
using AncestorChain = std::vector<DirId>;

bool IsAncestor(const AncestorChain& chain, const struct stat& st) {
    for (const DirId& d : chain)
        if (d.dev == st.st_dev && d.ino == st.st_ino) return true;
    return false;
}

void Walk(std::vector<std::string>& list, const std::string& folder, Rule rule, const std::string& extension,
          int recurse, AncestorChain& chain) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return;
    struct stat self {};
    if (::stat(folder.c_str(), &self) == 0) chain.push_back({self.st_dev, self.st_ino});
    while (const dirent* e = ::readdir(dir.get())) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = JoinPath(folder, name);
        bool isDir = e->d_type == DT_DIR;
        struct stat st {};
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK || isDir) {
            isDir = ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        if (isDir) {
            if (recurse == 1 && !IsAncestor(chain, st)) Walk(list, path, rule, extension, 1, chain);
            continue;
        }
        bool take = rule == Rule::All || (HasExtension(path, extension) == (rule == Rule::With));
        if (take) list.push_back(path);
    }
    if (!chain.empty()) chain.pop_back();
}

int Collect(std::vector<std::string>& list, const std::string& folder, Rule rule, const std::string& extension,
            int recurse) {
    AncestorChain chain;
    Walk(list, folder, rule, extension, recurse, chain);
    return static_cast<int>(list.size());
}

}  // namespace

bool HasExtension(const std::string& path, const std::string& extension) {
    const std::size_t n = extension.size();
    const std::size_t start = path.size() > n ? path.size() - n : 0;
    std::string tail = path.substr(start);
    for (char& c : tail)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return tail == extension;
}

int CollectFiles(std::vector<std::string>& list, const std::string& folder, int recurse) {
    return Collect(list, folder, Rule::All, std::string(), recurse);
}

int CollectFilesWithExtension(std::vector<std::string>& list, const std::string& folder, const std::string& extension,
                              int recurse) {
    return Collect(list, folder, Rule::With, extension, recurse);
}

int CollectFilesWithoutExtension(std::vector<std::string>& list, const std::string& folder,
                                 const std::string& extension, int recurse) {
    return Collect(list, folder, Rule::Without, extension, recurse);
}

int CollectByFilter(std::vector<std::string>& list, const std::string& folder, int recurse,
                    const ExtensionFilter& filter) {
    switch (filter.mode) {
    case FilterByExtension:
        return CollectFilesWithExtension(list, folder, filter.extension, recurse);
    case FilterAll:
        return CollectFiles(list, folder, recurse);
    case FilterExcludeExtension:
        return CollectFilesWithoutExtension(list, folder, filter.excludedExtension, recurse);
    default:
        return static_cast<int>(list.size());
    }
}

}  // namespace tessara
