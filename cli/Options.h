// SPDX-License-Identifier: MIT
// Options shared by the subcommands of tessara-cli.
#pragma once

#include <getopt.h>

#include <functional>
#include <string>
#include <vector>

#include "cli/Output.h"
#include "shell/FolderWalk.h"

namespace tessara::cli {

// Exit codes.
constexpr int kExitOk = 0;
constexpr int kExitRunError = 1;
constexpr int kExitUsage = 2;
// ParseOptions: the help was printed; the command ends with kExitOk.
constexpr int kExitHelpShown = -1;

struct CommonOptions {
    ExtensionFilter filter;  // --filter ext:EXT | all | exclude:EXT (default ext:jpg)
    bool recursive = false;  // --recursive
    OutputFormat format = OutputFormat::Tsv;  // --format tsv|json
    bool verbose = false;    // --verbose
    bool quiet = false;      // --quiet: no progress bar, no count of skipped files
    bool null = false;       // --null: fields end with NUL; a "-" list is NUL-separated
    int jobs = 0;            // --jobs N (0 = every core)
    bool cache = true;       // --no-cache turns the signature cache off
    std::string cacheDir;    // --cache-dir DIR; empty: the user's cache folder
    std::vector<std::string> excludes;  // --exclude GLOB, repeatable
    std::vector<std::string> positional;
};

// Help lines of the shared options: those of the comparison commands, and
// those of every command; then how names are written, and the exit status.
extern const char kRunOptionsHelp[];
extern const char kCommonOptionsHelp[];
extern const char kOutputHelp[];
// How the PATH arguments of a walking command are taken.
extern const char kPathsHelp[];

// Parses argv (argv[0] is the command's name) with getopt_long: the shared
// options, and the command's own ones (own, ownShort) through handle, which
// gets the option's value and returns 0 or an exit code. Prints help on
// --help. Returns 0, kExitHelpShown or an exit code (message printed).
int ParseOptions(int argc, char** argv, const std::string& help, const std::string& ownShort, const std::vector<option>& own,
                 CommonOptions& options, const std::function<int(int key, const char* value)>& handle);

// The signature cache folder a run uses; empty under --no-cache.
std::string CacheFolder(const CommonOptions& options);

// Parses a whole non-negative integer that fits in an int; false when the
// text is not one.
bool ParseInt(const std::string& text, int& value);

// Prints "tessara-cli: MESSAGE" on stderr and returns the exit code.
int Fail(int code, const std::string& message);

// A path list given as the single argument "-": the paths read from stdin,
// one a line, or NUL-separated with --null. Paths are left as they are
// otherwise. Returns 0 or an exit code (message printed).
int ReadPathList(std::vector<std::string>& paths, const CommonOptions& options);

// How the commands walk a folder: the filter, --recursive and the
// exclusions, never entering the trash or thumbnail folders below it.
WalkOptions WalkOptionsOf(const CommonOptions& options);

// Walks each folder in order into files with the filter and the exclusions,
// never entering the trash or thumbnail folders below it; a file is taken as
// it is. Each file comes once, and none the collector has taken already. A
// path that does not exist, or is neither a folder nor a regular file, is an
// error (message in error). What could not be read goes to stderr.
// With ends, the size of files after each folder is appended to it; with
// stats, each file's stat as the walk took it.
bool CollectFolders(const std::vector<std::string>& folders, const CommonOptions& options, FileCollector& collector,
                    std::vector<std::string>& files, std::string& error, std::vector<std::size_t>* ends = nullptr,
                    std::vector<struct stat>* stats = nullptr);

// Under --verbose names every folder that could not be read and every entry
// that is not a regular file on stderr; otherwise one line counts the
// unreadable folders, if any.
void ReportWalk(const WalkReport& report, bool verbose);

}  // namespace tessara::cli
