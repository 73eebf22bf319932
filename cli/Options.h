// Options shared by the subcommands of tessara-cli.
#pragma once

#include <string>
#include <vector>

#include "shell/FolderWalk.h"

namespace tessara::cli {

enum class OutputFormat { Tsv, Json };

// Exit codes.
constexpr int kExitOk = 0;
constexpr int kExitRunError = 1;
constexpr int kExitUsage = 2;

struct CommonOptions {
    ExtensionFilter filter;  // --filter ext:EXT | all | exclude:EXT (default ext:jpg)
    bool recursive = false;  // --recursive
    OutputFormat format = OutputFormat::Tsv;  // --format tsv|json
    bool verbose = false;    // --verbose
    int jobs = 0;            // --jobs N (0 = every core)
    std::vector<std::string> positional;
};

// Parses one shared option at argv[i] (advancing i past its value). Returns
// true when it was one; on a malformed value sets error.
bool ParseCommonOption(int argc, char** argv, int& i, CommonOptions& options, std::string& error);

// Parses a whole non-negative integer; false when the text is not one.
bool ParseInt(const std::string& text, int& value);

// Prints "tessara-cli: MESSAGE" on stderr and returns the exit code.
int Fail(int code, const std::string& message);

// Writes a text as a JSON string literal.
std::string JsonString(const std::string& text);

// Walks each folder in order into files with the filter, each file once and
// none the collector has taken already; a folder that does not exist is an
// error (message in error). What could not be read goes to stderr.
bool CollectFolders(const std::vector<std::string>& folders, const CommonOptions& options, FileCollector& collector,
                    std::vector<std::string>& files, std::string& error);

// Under --verbose names every folder that could not be read and every entry
// that is not a regular file on stderr; otherwise one line counts the
// unreadable folders, if any.
void ReportWalk(const WalkReport& report, bool verbose);

}  // namespace tessara::cli
