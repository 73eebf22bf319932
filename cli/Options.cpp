// SPDX-License-Identifier: MIT
#include "cli/Options.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/SignatureCache.h"
#include "shell/StringUtil.h"

namespace tessara::cli {
namespace {

// Turns a subcommand's arguments into settings and a list of files. ParseOptions merges the
// command's own options with the shared ones, stores the shared settings and passes other keys to
// the caller's callback. ReadPathList then replaces a lone '-' by the paths on stdin, and
// CollectFolders turns paths into files and reports what the walk could not read. Most errors are
// printed through Fail, whose code the caller returns; CollectFolders hands its message back
// instead. The keys start above every char value, so they cannot meet a short option's letter in
// the same table.
enum CommonKey { kKeyFormat = 0x100, kKeyNoCache, kKeyCacheDir, kKeyExclude };

// The option named by argv text "--name[=value]": "ambiguous", "takes no
// value" or "unknown".
std::string LongOptionProblem(const std::string& text, const option* table) {
    // The caller makes sure that text begins with two dashes. From "--filter=all" this leaves
    // "filter=all", and the cut at '=' below leaves "filter".
    std::string name = text.substr(2);
    const bool hasValue = name.find('=') != std::string::npos;
    name = name.substr(0, name.find('='));
    std::vector<const option*> matches;
    for (const option* o = table; o->name; ++o) {
        // An exact name wins over longer names that begin with it, so assign throws away the
        // prefix matches gathered so far.
        if (name == o->name) {
            matches.assign(1, o);
            break;
        }
        if (std::strncmp(o->name, name.c_str(), name.size()) == 0) matches.push_back(o);
    }
    // Follows getopt_long, which accepts any unique beginning of a name. For restore, --f fits two
    // and gives "ambiguous option '--f' (--filter, --format)".
    if (matches.size() > 1) {
        std::string names;
        for (const option* o : matches) names += std::string(names.empty() ? "" : ", ") + "--" + o->name;
        return "ambiguous option '--" + name + "' (" + names + ")";
    }
    // Names the option in full even when it was shortened: for restore, --rec=1 is reported as
    // '--recursive'.
    if (matches.size() == 1 && hasValue && matches[0]->has_arg == no_argument)
        return "option '--" + std::string(matches[0]->name) + "' takes no value";
    return "unknown option '" + text + "'";
}

}  // namespace

const char kRunOptionsHelp[] =
    "  -j, --jobs=N       threads for decoding and comparing (default: every core)\n"
    "  -v, --verbose      name on stderr each file that could not be decoded, with\n"
    "                     the reason, and each plug-in file that was refused\n"
    "                     (without it, only their number)\n"
    "  -q, --quiet        no progress bar on a terminal, no number of skipped files\n"
    "      --no-cache     decode every file, without reading or writing the\n"
    "                     signature cache (a file's signature is decoded again\n"
    "                     only when its path, device, inode, size or\n"
    "                     modification time changed)\n"
    "      --cache-dir=DIR\n"
    "                     keep the signature cache in DIR (default\n"
    "                     $XDG_CACHE_HOME/tessara, or ~/.cache/tessara)\n";

const char kCommonOptionsHelp[] =
    "  -r, --recursive    walk subfolders too\n"
    "  -f, --filter=F     ext:EXT (default ext:jpg), all, or exclude:EXT\n"
    "      --exclude=GLOB leave out each file or folder found whose path or name\n"
    "                     matches GLOB (repeatable); below a folder given, the\n"
    "                     trash folders and the thumbnail cache are never entered\n"
    "      --format=F     tsv (default) or json\n"
    "  -0, --null         end every TSV field with a NUL instead of a tab or\n"
    "                     newline, names raw; a '-' list is NUL-separated\n"
    "  -h, --help         this text\n";

const char kPathsHelp[] =
    "A folder PATH is walked with --filter and --recursive; a file is taken as it is;\n"
    "a single PATH '-' reads the paths from stdin, one a line (NUL-separated with -0).\n";

const char kOutputHelp[] =
    "\n"
    "In TSV a backslash, tab, newline or carriage return in a name is written as\n"
    "\\\\, \\t, \\n or \\r. JSON is UTF-8: a name that is not writes each invalid byte\n"
    "as U+FFFD and its exact bytes in base64 beside it (\"path\" and \"path_base64\").\n"
    "Exit status: 0 success, 1 run-time error, 2 usage error; 128 + the signal\n"
    "after SIGINT or SIGTERM.\n";

// The colon after f and j marks a required value. Each letter is also the key of an entry in
// CommonLongOptions, so both spellings reach the same case in ParseOptions.
const char kCommonShortOptions[] = "rf:j:v0qh";

// The last member of each entry is the key ParseOptions switches on. The list comes without the
// all-zero entry that getopt_long needs at its end, so that it can be appended to a command's own
// table.
std::vector<option> CommonLongOptions() {
    return {
        {"recursive", no_argument, nullptr, 'r'}, {"filter", required_argument, nullptr, 'f'},
        {"format", required_argument, nullptr, kKeyFormat},
        {"exclude", required_argument, nullptr, kKeyExclude}, {"jobs", required_argument, nullptr, 'j'},
        {"verbose", no_argument, nullptr, 'v'}, {"null", no_argument, nullptr, '0'},
        {"quiet", no_argument, nullptr, 'q'}, {"help", no_argument, nullptr, 'h'},
        {"no-cache", no_argument, nullptr, kKeyNoCache}, {"cache-dir", required_argument, nullptr, kKeyCacheDir},
    };
}

// Accepts 0 to INT_MAX, which is what keeps the cast exact; 2147483648 is refused. On failure
// value keeps what it held.
bool ParseInt(const std::string& text, int& value) {
    long long v = 0;
    if (!ParseDecimal(text, 0, INT_MAX, v)) return false;
    value = static_cast<int>(v);
    return true;
}

// Returns kExitOk, kExitHelpShown once the help is printed, kExitUsage, or the code the callback
// gave. Settings stored before an error stay stored, so options is meaningful only after kExitOk.
int ParseOptions(int argc, char** argv, const std::string& help, const std::string& ownShort, const std::vector<option>& own,
                 CommonOptions& options, const std::function<int(int key, const char* value)>& handle) {
    std::vector<option> table = own;
    for (const option& o : CommonLongOptions()) table.push_back(o);
    // The all-zero entry ends the table for getopt_long and for the loops here and in
    // LongOptionProblem that run until a null name.
    table.push_back({nullptr, 0, nullptr, 0});
    // ":" first: a missing value is reported as ':' rather than printed.
    const std::string shortOptions = ":" + ownShort + kCommonShortOptions;
    const std::string command = argv[0];
    // For trash a message reads "tessara-cli: trash: ... (see tessara-cli trash --help)"; the
    // program name in front comes from Fail.
    const auto usage = [&](const std::string& message) {
        return Fail(kExitUsage, command + ": " + message + " (see tessara-cli " + command + " --help)");
    };

    // Keeps getopt_long from printing its own messages, since the cases below write theirs.
    opterr = 0;
    optind = 0;  // full re-initialisation in glibc
    for (int key; (key = getopt_long(argc, argv, shortOptions.c_str(), table.data(), nullptr)) != -1;) {
        const std::string value = optarg ? optarg : "";
        switch (key) {
        case 'r': options.recursive = true; break;
        case 'v': options.verbose = true; break;
        case 'q': options.quiet = true; break;
        case '0': options.null = true; break;
        // Ends the parse at once, so arguments after -h are not looked at. The code differs from
        // kExitOk, so callers that test for that stop too.
        case 'h':
            WriteOut(help);
            return kExitHelpShown;
        case 'f':
            // rfind with position 0 can match only at the start, which makes it a prefix test.
            // "ext:png" leaves "png" after 4 characters and "exclude:gif" leaves "gif" after 8. A
            // later -f replaces the mode set by an earlier one.
            if (value == "all") {
                options.filter.mode = FilterAll;
            } else if (value.rfind("ext:", 0) == 0) {
                options.filter.mode = FilterByExtension;
                options.filter.extension = value.substr(4);
            } else if (value.rfind("exclude:", 0) == 0) {
                options.filter.mode = FilterExcludeExtension;
                options.filter.excludedExtension = value.substr(8);
            } else {
                return usage("unknown filter '" + value + "' (use ext:EXT, all or exclude:EXT)");
            }
            break;
        case kKeyFormat:
            if (value == "tsv") options.format = OutputFormat::Tsv;
            else if (value == "json") options.format = OutputFormat::Json;
            else return usage("unknown format '" + value + "' (use tsv or json)");
            break;
        case kKeyExclude:
            options.excludes.push_back(value);
            break;
        case 'j':
            if (!ParseInt(value, options.jobs)) return usage("--jobs needs a whole number, not '" + value + "'");
            break;
        case kKeyNoCache: options.cache = false; break;
        case kKeyCacheDir:
            // An empty cacheDir is how CacheFolder recognises that none was given, so an empty
            // value would silently mean the default folder.
            if (value.empty()) return usage("--cache-dir needs a folder");
            options.cacheDir = value;
            break;
        case ':': {
            // A missing value ends its element: a long option is that element.
            const std::string text = argv[optind - 1];
            // For -rj without a number the element is the whole bundle, so the name comes from
            // optopt and reads "-j"; a long option is its own element, such as "--filter".
            const std::string name = text.rfind("--", 0) == 0 ? text : std::string("-") + static_cast<char>(optopt);
            return usage("option '" + name + "' needs a value");
        }
        case '?': {
            // A bad short option inside a bundle leaves optind on an earlier
            // element: the text is the culprit only when optopt agrees with it.
            const std::string text = argv[optind - 1];
            bool isLong = text.size() > 2 && text.rfind("--", 0) == 0;
            // getopt_long sets optopt to 0 for an unknown or ambiguous long name, and to the
            // option's key when a value was given to one that takes none. With "--recursive -xr"
            // the text here is "--recursive" but optopt is 'x'; no entry has both, so the short
            // option is blamed.
            if (isLong && optopt != 0) {
                // For "--recursive=1" the '=' is at 11, so 9 characters are taken. Without one,
                // npos - 2 is still far past the end and substr takes all the rest.
                const std::string name = text.substr(2, text.find('=') - 2);
                isLong = false;
                for (const option* o = table.data(); o->name; ++o)
                    isLong = isLong || (o->val == optopt && std::strncmp(o->name, name.c_str(), name.size()) == 0);
            }
            if (isLong) return usage(LongOptionProblem(text, table.data()));
            return usage("unknown option '-" + std::string(1, static_cast<char>(optopt)) + "'");
        }
        default:
            // Any other key is the caller's. It gets optarg itself, which is null for an option
            // without a value.
            if (int rc = handle(key, optarg); rc != kExitOk) return rc;
        }
    }
    // getopt_long moves the other arguments behind the options, unless POSIXLY_CORRECT is set, so
    // "a -r b" leaves a and b from optind on.
    options.positional.assign(argv + optind, argv + argc);
    return kExitOk;
}

// An empty result means no cache. --no-cache wins over --cache-dir, whichever comes first.
std::string CacheFolder(const CommonOptions& options) {
    if (!options.cache) return {};
    return options.cacheDir.empty() ? SignatureCache::DefaultFolder() : options.cacheDir;
}

// Gives the code back so that a caller can print and return in one statement.
int Fail(int code, const std::string& message) {
    std::fprintf(stderr, "tessara-cli: %s\n", message.c_str());
    return code;
}

// Only options.null is read, so paths may be the positional list of the same options, as
// FindGroups passes it. Without a '-' the list stays as it is.
int ReadPathList(std::vector<std::string>& paths, const CommonOptions& options) {
    bool dash = false;
    for (const std::string& p : paths) dash = dash || p == "-";
    if (!dash) return kExitOk;
    if (paths.size() != 1) return Fail(kExitUsage, "'-' (the paths from stdin) must be the only path argument");
    paths.clear();
    const int delimiter = options.null ? '\0' : '\n';
    char* line = nullptr;
    std::size_t capacity = 0;
    // Cleared so that the value saved after the loop comes from the reading and not from an
    // earlier call.
    errno = 0;
    for (ssize_t n; (n = ::getdelim(&line, &capacity, delimiter, stdin)) >= 0;) {
        std::size_t size = static_cast<std::size_t>(n);
        // The last line may lack its delimiter, so it is cut only where present: "a\nb" gives a
        // and b. Empty lines are left out.
        if (size > 0 && line[size - 1] == static_cast<char>(delimiter)) --size;
        if (size > 0) paths.emplace_back(line, size);
    }
    // Saved before free and the stream tests, so that nothing in between can change the reported
    // reason.
    const int error = errno;
    std::free(line);
    // getdelim leaves the error flag alone when it runs out of memory.
    if (std::ferror(stdin) || !std::feof(stdin)) {
        if (error == ENOMEM) throw std::bad_alloc();
        return Fail(kExitRunError, std::string("cannot read the paths from stdin: ") + std::strerror(error));
    }
    return kExitOk;
}

WalkOptions WalkOptionsOf(const CommonOptions& options) {
    WalkOptions walk;
    walk.filter = options.filter;
    walk.recurse = options.recursive ? 1 : 0;
    walk.excludes = options.excludes;
    // Set whatever the options say; otherwise walking a home folder could bring back files already
    // moved to the trash.
    walk.skipTrashAndThumbnails = true;
    walk.threads = options.jobs;
    return walk;
}

// Takes the paths in order and adds one entry to ends for each: with files empty at first, folders
// of 3, 0 and 2 files give 3, 3 and 5. After a failure files may already hold those of earlier
// paths, so the caller must not go on with it.
bool CollectFolders(const std::vector<std::string>& folders, const CommonOptions& options, FileCollector& collector,
                    std::vector<std::string>& files, std::string& error, std::vector<std::size_t>* ends,
                    std::vector<struct stat>* stats) {
    const WalkOptions walk = WalkOptionsOf(options);
    for (const std::string& folder : folders) {
        struct stat st {};
        // stat follows links, so a link to a folder is walked as that folder.
        if (::stat(folder.c_str(), &st) != 0) {
            // Copied at once, because building the message may change errno.
            const int e = errno;
            error = e == ENOENT || e == ENOTDIR ? "no such folder: " + folder
                                                : "cannot read " + folder + ": " + std::strerror(e);
            return false;
        }
        // A file named directly skips the filter and the excludes, which act in the folder walk.
        // Claim can still turn it down, for instance when an earlier path has brought it in.
        if (S_ISREG(st.st_mode)) {
            if (collector.Claim(folder)) {
                files.push_back(folder);
                // Added together with the name, so that both lists keep the same index.
                if (stats) stats->push_back(st);
            }
        } else if (S_ISDIR(st.st_mode)) {
            collector.AddFolder(files, folder, walk, stats);
        } else {
            error = "not a folder: " + folder;
            return false;
        }
        if (ends) ends->push_back(files.size());
    }
    // Comes after the last path, so one report covers the whole walk.
    ReportWalk(collector.Report(), options.verbose);
    return true;
}

// Without verbose only the number of unreadable folders is given, and skipped entries are not
// mentioned. Paths are escaped like TSV fields, which keeps each name on one line.
void ReportWalk(const WalkReport& report, bool verbose) {
    if (verbose) {
        std::string line;
        const auto name = [&line](const char* what, const std::string& path) {
            line = what;
            AppendTsvField(line, path);
            line += '\n';
            std::fputs(line.c_str(), stderr);
        };
        for (const std::string& path : report.unreadableFolders) name("skipped (unreadable folder): ", path);
        for (const std::string& path : report.skippedEntries) name("skipped (not a regular file): ", path);
    } else if (const std::size_t n = report.unreadableFolders.size(); n > 0) {
        std::fprintf(stderr, "tessara-cli: warning: %zu %s could not be read (--verbose names them)\n", n,
                     n == 1 ? "folder" : "folders");
    }
}

}  // namespace tessara::cli
