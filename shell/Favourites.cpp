// SPDX-License-Identifier: MIT
#include "shell/Favourites.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/Paths.h"
#include "shell/FileIO.h"
#include "shell/StringUtil.h"

namespace tessara {

// Locates, reads and writes the list of favourite folders as text. LoadFavourites passes the
// file's bytes to ParseFavourites, and SaveFavourites writes what SerializeFavourites returns; the
// two text functions touch no file. They must change together: the quoting one writes is what the
// other undoes, so that paths holding commas or line breaks survive a save and a load.
const char* const kFavouritesFileName = "shortcut.csv";

namespace {

// A flag as atoi reads it: blanks, then the leading decimal.
int FlagValue(std::string_view text) {
    // Text of blanks alone gives 0 here, as substr would throw for npos.
    const std::size_t start = text.find_first_not_of(" \t");
    return start == std::string_view::npos ? 0 : LeadingDecimal(text.substr(start));
}

}  // namespace

std::string GetFavouritesPath() { return GetFavouritesPath(GetProgramFolder()); }

std::string GetFavouritesPath(const std::string& programFolder) {
    if (IsPortableFolder(programFolder)) return JoinPath(programFolder, kFavouritesFileName);
    // mkdir makes one level at a time, so the config folder comes before its subfolder. The
    // results go unchecked, since an existing folder fails too.
    const std::string config = GetConfigHome();
    const std::string folder = JoinPath(config, "velmora");
    ::mkdir(config.c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
    return JoinPath(folder, kFavouritesFileName);
}

std::vector<CSearchFolder> ParseFavourites(std::string_view text) {
    std::vector<CSearchFolder> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        CSearchFolder f;
        // A quoted path (as SerializeFavourites writes one holding a comma,
        // a line break or a leading quote), then ",FLAG" on the same line.
        if (text[pos] == '"') {
            // pos stays at the line's start until the quoted form is accepted, so a rejected line
            // such as "a"b,1 is read again below and gives the path "a"b.
            std::string path;
            std::size_t i = pos + 1;
            bool closed = false;
            while (i < text.size()) {
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        path += '"';
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                path += text[i++];
            }
            if (closed && (i == text.size() || text[i] == ',' || text[i] == '\r' || text[i] == '\n')) {
                std::size_t end = text.find('\n', i);
                if (end == std::string_view::npos) end = text.size();
                // For "a,b",1 the scan stops at i = 5, the second comma; rest is ,1 and dropping
                // its first character leaves the flag 1.
                std::string rest(text.substr(i, end - i));
                // One past the text's size when no line break is left, which ends the loop.
                pos = end + 1;
                if (!rest.empty() && rest.back() == '\r') rest.pop_back();
                f.path = std::move(path);
                f.subfolders = rest.empty() ? 0 : FlagValue(std::string_view(rest).substr(1));
                out.push_back(std::move(f));
                continue;
            }
            // Not closed as written: an ordinary line that begins with a quote.
        }
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(pos, end - pos));
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::string rest;
        if (SplitAtComma(line, f.path, rest)) {
            f.subfolders = FlagValue(rest);
        } else {
            f.path = line;
        }
        out.push_back(std::move(f));
    }
    return out;
}

std::string SerializeFavourites(const std::vector<CSearchFolder>& favourites) {
    std::string out;
    for (const CSearchFolder& f : favourites) {
        // Only a leading quote matters to the parser, so a"b is written bare, while "x becomes
        // """x".
        if (f.path.find_first_of(",\r\n") == std::string::npos && (f.path.empty() || f.path[0] != '"')) {
            out += f.path;
        } else {
            out += '"';
            for (char c : f.path) {
                if (c == '"') out += '"';
                out += c;
            }
            out += '"';
        }
        out += f.subfolders == 1 ? ",1\r\n" : ",0\r\n";
    }
    return out;
}

bool LoadFavourites(const std::string& path, std::vector<CSearchFolder>& favourites) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        // O_EXCL creates the file only if nothing has that name. A file that exists but cannot be
        // read therefore fails here, and is not taken for an empty list that a later save would
        // replace.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        ::close(fd);
        bytes.clear();
    }
    favourites = ParseFavourites(bytes);
    return true;
}

bool SaveFavourites(const std::string& path, const std::vector<CSearchFolder>& favourites) {
    return WriteFileReplacing(path, SerializeFavourites(favourites));
}

}  // namespace tessara
