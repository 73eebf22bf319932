// SPDX-License-Identifier: MIT
// tessara-cli exif: the camera information of files and folders, optionally
// tested against one condition of the Exif search.

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "cli/Options.h"
#include "cli/Output.h"
#include "exif/ExifCondition.h"
#include "exif/ExifReader.h"
#include "platform/OleDateTime.h"
#include "platform/Paths.h"

namespace tessara::cli {
namespace {

// Reads the camera information of a list of files and prints a row for each one as TSV or JSON.
// The arguments become an ExifOptions with at most one condition; the paths are then expanded into
// a flat file list, and a single ExifReader goes through it file by file. Each file fills a fresh
// Row, which gets its match state last and goes to one of the two printers. A condition does not
// filter the output: files that do not match are printed too, with their state in an extra column.
const std::string kExifUsage = std::string(
    "Usage: tessara-cli exif [--search KIND [TEXT] | --date FROM TO] [OPTION]... PATH...\n"
    "\n"
    "Reads the camera information (Exif) of each file; a folder PATH is walked\n"
    "with --filter and --recursive; a single PATH '-' reads the paths from stdin.\n"
    "One line per file, tab-separated:\n"
    "  path, result (0 no Exif, 1 Exif read, 2 cannot be opened), size in bytes,\n"
    "  make, model, date taken (YYYY-MM-DD HH:MM:SS, empty when invalid),\n"
    "  flash value (bit 0 set: fired), ISO speed, exposure time, F-number,\n"
    "  and with a condition the match state (0 no Exif, 1 matched, 2 not matched).\n"
    "Columns after the size are empty for files without Exif, and a value the\n"
    "file does not hold is empty (null in JSON).\n"
    "\n"
    "Conditions (make and model: contains, ignoring ASCII case; others: equal):\n"
    "  --search 0|any              every file with Exif (no TEXT)\n"
    "  --search 1|make TEXT        make contains TEXT\n"
    "  --search 2|model TEXT       model contains TEXT\n"
    "  --search 4|exposure TEXT    exposure time text equals TEXT (e.g. 1/125, 2.0)\n"
    "  --search 5|flash TEXT       the flash fired (1, fired, on) or did not (0, off)\n"
    "  --search 6|iso TEXT         ISO speed equals TEXT (e.g. 100)\n"
    "  --date FROM TO              kind 3: FROM <= date taken <= TO, each\n"
    "                              YYYY-MM-DD or \"YYYY-MM-DD HH:MM[:SS]\" (local\n"
    "                              camera time); a bare FROM day starts at\n"
    "                              00:00:00, a bare TO day ends at 23:59:59\n"
    "\n"
    "Options:\n") + kCommonOptionsHelp + kOutputHelp;

// The parsed command line. Without a condition the default-constructed ExifCondition is still
// handed to the matcher, but its answer is not printed.
struct ExifOptions {
    CommonOptions common;
    // Set once a condition has been accepted. It makes a second --search or --date an error and
    // switches on the match column in both output formats.
    bool searching = false;
    ExifCondition condition;
};

// Accepts a kind by number or by name and leaves kind untouched when it returns false. "3" and
// "date" are accepted here so that the caller can answer them with a pointer to --date instead of
// the general message.
bool ParseKind(const std::string& text, int& kind) {
    static const char* const kNames[][2] = {
        {"0", "any"}, {"1", "make"}, {"2", "model"}, {"3", "date"}, {"4", "exposure"}, {"5", "flash"}, {"6", "iso"},
    };
    // The row index is the kind number itself, so the rows must stay in numeric order: "iso" is
    // found in row 6 and gives kind 6.
    for (int k = 0; k < 7; ++k) {
        if (text == kNames[k][0] || text == kNames[k][1]) {
            kind = k;
            return true;
        }
    }
    // These words have no number in the table; they map straight to the named constants.
    if (text == "maker") kind = kExifConditionMaker;
    else if (text == "exif" || text == "all") kind = kExifConditionAny;
    else return false;
    return true;
}

// Reads exactly `digits` decimal digits at text[pos].
bool Digits(const std::string& text, std::size_t pos, std::size_t digits, int& value) {
    // The length is tested first, so the loop cannot read past the end and a text that is too
    // short simply fails.
    if (pos + digits > text.size()) return false;
    value = 0;
    for (std::size_t i = pos; i < pos + digits; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// YYYY-MM-DD, optionally followed by a blank or "T" and HH:MM or HH:MM:SS.
// A bare day is its first second (endOfDay false) or its last (true).
bool ParseDateArgument(const std::string& text, bool endOfDay, OleDateTime& out) {
    // The time fields start at the edge of the day that a bare date stands for, 00:00:00 or
    // 23:59:59, and are overwritten only when the text has a time part.
    int y = 0, mo = 0, d = 0, h = endOfDay ? 23 : 0, mi = endOfDay ? 59 : 0, s = endOfDay ? 59 : 0;
    // The order matters: the size test comes before text[4] and text[7] are read, and the
    // short-circuit stops at the first mismatch.
    if (!Digits(text, 0, 4, y) || text.size() < 10 || text[4] != '-' || !Digits(text, 5, 2, mo) || text[7] != '-' ||
        !Digits(text, 8, 2, d))
        return false;
    if (text.size() > 10) {
        if ((text[10] != ' ' && text[10] != 'T') || !Digits(text, 11, 2, h) || text.size() < 16 || text[13] != ':' ||
            !Digits(text, 14, 2, mi))
            return false;
        // Once a time is given the end-of-day default no longer applies to the seconds: a TO of
        // 12:30 means 12:30:00, not 12:30:59.
        s = 0;
        // After HH:MM (16 characters) only a full ":SS" may follow, which makes 19; any other
        // length is refused.
        if (text.size() > 16 && (text.size() != 19 || text[16] != ':' || !Digits(text, 17, 2, s))) return false;
    }
    // The checks above cover only the form of the text. Whether the numbers make a real date, for
    // instance month 13, is left to IsValid.
    out = OleDateTime(y, mo, d, h, mi, s);
    return out.IsValid();
}

// Turns the words for the flash state into the "1" or "0" the condition is built with; any other
// text passes through unchanged.
std::string FlashText(const std::string& text) {
    if (text == "fired" || text == "on" || text == "発光") return "1";
    if (text == "off" || text == "ｵﾌ") return "0";
    return text;
}

// The values begin above the range of a character, so they cannot collide with the letters of
// short options.
enum ExifKey { kKeySearch = 0x300, kKeyDate };

// 0 = parsed, kExitHelpShown, else the exit code.
int ParseArguments(int argc, char** argv, ExifOptions& options) {
    const std::vector<option> own = {{"search", required_argument, nullptr, kKeySearch},
                                     {"date", required_argument, nullptr, kKeyDate}};
    // --search and --date take one or two more arguments after their value.
    const auto next = [&]() -> const char* { return optind < argc ? argv[optind++] : nullptr; };
    // The callback runs for the two options declared above. While it runs, optind stands at the
    // argument after the option's value, so next() can take TEXT or TO from there; advancing
    // optind keeps that argument from being read as a PATH.
    const int rc = ParseOptions(argc, argv, kExifUsage, "", own, options.common, [&](int key, const char* value) {
        if (options.searching) return Fail(kExitUsage, "exif: give one --search or --date");
        if (key == kKeySearch) {
            int kind = 0;
            if (!ParseKind(value, kind))
                return Fail(kExitUsage, "exif: --search needs a kind 0-6 or any, make, model, exposure, flash, iso");
            if (kind == kExifConditionDate) return Fail(kExitUsage, "exif: the date condition is --date FROM TO");
            std::string text;
            // The "any" kind takes no TEXT, so in "--search any a.jpg" the a.jpg remains a PATH.
            if (kind != kExifConditionAny) {
                const char* given = next();
                if (!given) return Fail(kExitUsage, "exif: --search " + std::string(value) + " needs a TEXT");
                text = given;
                if (text.empty()) return Fail(kExitUsage, "exif: the condition text is empty");
                if (kind == kExifConditionFlash) text = FlashText(text);
            }
            options.searching = true;
            options.condition = MakeExifCondition(kind, text);
            return kExitOk;
        }
        const char* until = next();
        if (!until) return Fail(kExitUsage, "exif: --date needs FROM and TO");
        OleDateTime from, to;
        if (!ParseDateArgument(value, false, from))
            return Fail(kExitUsage, "exif: bad date '" + std::string(value) + "' (use YYYY-MM-DD or 'YYYY-MM-DD HH:MM:SS')");
        // Passing true makes a bare TO day inclusive: the same day given as FROM and TO covers
        // 00:00:00 to 23:59:59 of that day.
        if (!ParseDateArgument(until, true, to))
            return Fail(kExitUsage, "exif: bad date '" + std::string(until) + "' (use YYYY-MM-DD or 'YYYY-MM-DD HH:MM:SS')");
        // Equal limits are allowed and select a single second.
        if (to < from) return Fail(kExitUsage, "exif: --date FROM is after TO");
        options.searching = true;
        options.condition = MakeExifCondition(kExifConditionDate, std::string(), from, to);
        return kExitOk;
    });
    if (rc != kExitOk) return rc;
    if (options.common.positional.empty()) return Fail(kExitUsage, "exif: no PATH given (see --help)");
    return 0;
}

// Returns an empty string for an invalid date, which leaves the TSV column empty.
std::string FormatDate(const OleDateTime& t) {
    if (!t.IsValid()) return std::string();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.Year(), t.Month(), t.Day(), t.Hour(), t.Minute(),
                  t.Second());
    return buf;
}

// One output line. result is kept beside the record because the printers use it to decide whether
// the Exif columns hold anything.
struct Row {
    ExifRecord record;
    int result = 0;
    std::string fNumber;
};

// Builds the whole line in memory and writes it in one call. The order of the columns is the one
// promised in the usage text.
void PrintTsv(const Row& row, bool searching, bool nul) {
    const ExifRecord& r = row.record;
    std::string line;
    Record record(line, nul);
    const auto field = [&record](const std::string& text) { record.Field(text); };
    field(r.path);
    field(std::to_string(row.result));
    field(std::to_string(r.size));
    if (row.result == kExifFound) {
        const std::string flash = r.flash ? std::to_string(*r.flash) : std::string();
        for (const std::string& text : {r.make, r.model, FormatDate(r.dateTaken), flash, r.isoSpeed, r.exposureTime,
                                         row.fNumber})
            field(text);
    } else {
        // Seven blanks stand in for make to F-number, so the match state stays in column 11 with
        // or without Exif.
        for (int k = 0; k < 7; ++k) field("");
    }
    if (searching) field(std::to_string(r.matchState));
    record.End();
    WriteOut(line);
}

// The comma goes in front of every object but the first, so the caller needs no knowledge of which
// file is the last one.
void PrintJson(const Row& row, bool searching, bool first) {
    const ExifRecord& r = row.record;
    const bool exif = row.result == kExifFound;
    // A value the file does not hold is null; ISO speed and flash are numbers.
    auto text = [&](const char* name, const std::string& s) {
        // Without Exif the value is null whatever the record holds; with Exif an empty string also
        // becomes null.
        return exif && !s.empty() ? JsonMember(name, s) : "\"" + std::string(name) + "\": null";
    };
    auto number = [&](const std::string& s) { return exif && !s.empty() ? s : std::string("null"); };
    std::string out = first ? "\n  {" : ",\n  {";
    out += JsonMember("path", r.path) + ", \"result\": " + std::to_string(row.result) +
           ", \"size\": " + std::to_string(r.size) + ", " + text("make", r.make) + ", " + text("model", r.model) +
           ", \"date\": " + (exif && r.dateTaken.IsValid() ? JsonString(FormatDate(r.dateTaken)) : "null") +
           ", \"flash\": " + number(r.flash ? std::to_string(*r.flash) : std::string()) +
           ", \"iso\": " + number(r.isoSpeed) + ", " + text("exposure", r.exposureTime) + ", " +
           text("fnumber", row.fNumber);
    if (searching) out += ", \"match\": " + std::to_string(r.matchState);
    out += "}";
    WriteOut(out);
}

}  // namespace

int RunExifCommand(int argc, char** argv) {
    ExifOptions options;
    if (int code = ParseArguments(argc, argv, options); code != 0) return code;
    if (int rc = ReadPathList(options.common.positional, options.common); rc != kExitOk) return rc;

    int exitCode = kExitOk;
    std::vector<std::string> files;
    FileCollector collector;
    const WalkOptions walk = WalkOptionsOf(options.common);
    for (const std::string& path : options.common.positional) {
        struct stat st {};
        // A missing path is reported but does not stop the run: the other paths are still read,
        // and the exit status shows the error at the end. stat follows symbolic links, so a link
        // to a folder is walked.
        if (::stat(path.c_str(), &st) != 0) {
            Fail(kExitRunError, "exif: no such file or folder: " + path);
            exitCode = kExitRunError;
        } else if (S_ISDIR(st.st_mode)) {
            collector.AddFolder(files, path, walk);
        } else if (collector.Claim(path)) {
            files.push_back(path);
        }
    }
    ReportWalk(collector.Report(), options.common.verbose);

    const std::string table = JoinPath(GetDataFolder(), kExifTagTableName);
    ExifReader reader(table);
    // Fail is used here only to print the warning; its result is dropped, so the command goes on
    // and the exit status is unaffected.
    if (reader.TagTable().empty()) Fail(kExitOk, "exif: warning: the tag table " + table + " is missing or empty");

    const bool json = options.common.format == OutputFormat::Json;
    if (json) WriteOut("[");
    bool first = true;
    for (const std::string& path : files) {
        // Tested between files, so a row that was begun is printed whole.
        if (InterruptSignal() != 0) return InterruptStatus();
        Row row;
        std::int64_t size = 0;
        row.result = reader.ReadExif(path, row.record, size);
        row.record.size = size;
        // GetTagValue takes no path and answers from what the reader last read, so it must follow
        // ReadExif for the same file.
        row.fNumber = reader.GetTagValue("829D");
        row.record.matchState = ExifMatchState(row.result, row.record, options.condition);
        if (json)
            PrintJson(row, options.searching, first);
        else
            PrintTsv(row, options.searching, options.common.null);
        first = false;
    }
    // With no files this completes "[]"; otherwise the bracket goes on a line of its own.
    if (json) WriteOut(first ? "]\n" : "\n]\n");
    // Only a PATH that does not exist makes this nonzero. A file that cannot be opened shows in
    // its own result column instead.
    return exitCode;
}

}  // namespace tessara::cli
