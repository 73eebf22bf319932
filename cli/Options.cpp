#include "cli/Options.h"

#include <sys/stat.h>

#include <cstdio>

namespace tessara::cli {

bool ParseInt(const std::string& text, int& value) {
    if (text.empty() || text.size() > 9) return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    value = v;
    return true;
}

bool ParseCommonOption(int argc, char** argv, int& i, CommonOptions& options, std::string& error) {
    const std::string arg = argv[i];
    auto value = [&](std::string& out) {
        if (i + 1 >= argc) {
            error = "option " + arg + " needs a value";
            return false;
        }
        out = argv[++i];
        return true;
    };
    if (arg == "--recursive" || arg == "-r") {
        options.recursive = true;
        return true;
    }
    if (arg == "--verbose" || arg == "-v") {
        options.verbose = true;
        return true;
    }
    if (arg == "--filter") {
        std::string v;
        if (!value(v)) return true;
        if (v == "all") {
            options.filter.mode = FilterAll;
        } else if (v.rfind("ext:", 0) == 0) {
            options.filter.mode = FilterByExtension;
            options.filter.extension = v.substr(4);
        } else if (v.rfind("exclude:", 0) == 0) {
            options.filter.mode = FilterExcludeExtension;
            options.filter.excludedExtension = v.substr(8);
        } else {
            error = "unknown filter '" + v + "' (use ext:EXT, all or exclude:EXT)";
        }
        return true;
    }
    if (arg == "--format") {
        std::string v;
        if (!value(v)) return true;
        if (v == "tsv") {
            options.format = OutputFormat::Tsv;
        } else if (v == "json") {
            options.format = OutputFormat::Json;
        } else {
            error = "unknown format '" + v + "' (use tsv or json)";
        }
        return true;
    }
    if (arg == "--jobs" || arg == "-j") {
        std::string v;
        if (!value(v)) return true;
        if (!ParseInt(v, options.jobs)) error = "--jobs needs a whole number, not '" + v + "'";
        return true;
    }
    return false;
}

int Fail(int code, const std::string& message) {
    std::fprintf(stderr, "tessara-cli: %s\n", message.c_str());
    return code;
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

bool CollectFolders(const std::vector<std::string>& folders, const CommonOptions& options, FileCollector& collector,
                    std::vector<std::string>& files, std::string& error) {
    WalkOptions walk;
    walk.filter = options.filter;
    walk.recurse = options.recursive ? 1 : 0;
    for (const std::string& folder : folders) {
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            error = "no such folder: " + folder;
            return false;
        }
        collector.AddFolder(files, folder, walk);
    }
    ReportWalk(collector.Report(), options.verbose);
    return true;
}

void ReportWalk(const WalkReport& report, bool verbose) {
    if (verbose) {
        for (const std::string& path : report.unreadableFolders)
            std::fprintf(stderr, "skipped (unreadable folder): %s\n", path.c_str());
        for (const std::string& path : report.skippedEntries)
            std::fprintf(stderr, "skipped (not a regular file): %s\n", path.c_str());
    } else if (const std::size_t n = report.unreadableFolders.size(); n > 0) {
        std::fprintf(stderr, "tessara-cli: warning: %zu %s could not be read (--verbose names them)\n", n,
                     n == 1 ? "folder" : "folders");
    }
}

}  // namespace tessara::cli
