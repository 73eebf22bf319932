// SPDX-License-Identifier: MIT
// tessara-cli groups / trash / restore: groups of look-alikes with one image
// kept in each, their duplicates moved to the freedesktop trash (through
// GIO), and put back from the journal of those moves.
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unordered_set>
#include <vector>

#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "cli/Options.h"
#include "cli/Output.h"
#include "cli/Run.h"
#include "engine/Groups.h"
#include "shell/TrashJournal.h"

namespace tessara::cli {
namespace {

// Finds groups of look-alike images and acts on them. RunGroupsCommand and RunTrashCommand both go
// through FindGroups, which parses the options, collects the files, runs the match engine and
// fills a Found; the first prints that result, the second moves its duplicates and adds a journal
// line after each move. RunRestoreCommand compares nothing: it reads that journal, picks one
// action and puts its files back, journaling those restored or lost. Group indices point into the
// engine's m_decodedNames and m_decodedFacts, so the engine has to live as long as the groups are
// used. Exit codes are handed up, with kExitOk meaning go on.
const char kGroupsOptionsHelp[] =
    "  -t, --threshold=N  match threshold in whole percent, 0..100 (default 80)\n"
    "      --shape        add the shape features to the signatures\n"
    "      --keep=POLICY  the image each group keeps: largest (most pixels, then\n"
    "                     the larger file; the default), newest or oldest (by\n"
    "                     modification time), first (the first found); ties go to\n"
    "                     the first found\n"
    "      --reference=FOLDER  a folder of originals, walked before the others\n"
    "                     (repeatable): its files are compared like any other but\n"
    "                     are never a duplicate; a group that holds one keeps it,\n"
    "                     and no group holds two\n"
    "      --no-verify    group by the rate alone, without the structural check\n";

const char kGroupsText[] =
    "Groups the images that are the same picture: each group keeps one image, and\n"
    "each of its duplicates is compared with the kept image as source (no chaining\n"
    "through a third image); no image is in two groups. A duplicate reaches the\n"
    "threshold and a structural check, which compares the layouts of the two\n"
    "pictures, agrees; or its rate is below the threshold and the check finds the\n"
    "layout and every colour plane alike, as for a brightened or darkened copy\n"
    "(its rate, printed as compare prints it, is then below the threshold). A\n"
    "blank picture is never confirmed. With --no-verify the rate alone decides:\n"
    "each duplicate reaches the threshold.\n"
    "The keep policy orders the images, best first; in that order each image not\n"
    "yet in a group keeps every image not yet in a group that it is the same\n"
    "picture as.\n"
    "A folder PATH is walked with --filter and --recursive; a file is taken as it\n"
    "is; a single PATH '-' reads the paths from stdin, one a line (NUL-separated\n"
    "with -0).\n";

// Built at program start, partly from texts defined in Options.cpp. Those are char arrays with
// constant initialisers, so they are ready whichever source file is initialised first; as
// std::string objects they would not have to be.
const std::string kGroupsHelp =
    std::string("Usage: tessara-cli groups [OPTION]... PATH...\n") + kGroupsText +
    "Prints the groups in the order of their kept images, one line per file:\n"
    "group (from 1), role (keep or dup), rate (0..10000 against the kept image; -\n"
    "for it) and path. JSON: [{\"keep\": PATH, \"duplicates\": [{\"path\": PATH,\n"
    "\"rate\": N}, ...]}, ...]. A summary on stderr counts the groups, the files\n"
    "and the bytes the duplicates take (not with --quiet).\n"
    "\n" +
    kGroupsOptionsHelp + kRunOptionsHelp + kCommonOptionsHelp + kOutputHelp;

const std::string kTrashHelp =
    std::string("Usage: tessara-cli trash [OPTION]... PATH...\n") +
    "Moves every duplicate of the groups (see tessara-cli groups --help) to the\n"
    "freedesktop trash, each with its .trashinfo, and prints each path moved (JSON:\n"
    "[{\"path\": PATH}, ...]). Each\n"
    "move is added to the journal in $XDG_STATE_HOME/tessara/ (tessara-cli restore\n"
    "puts the last action back). A file whose size, modification time or identity\n"
    "changed since it was examined is not moved and is named on stderr; then, or\n"
    "when a move fails, the exit status is 1.\n"
    "\n" +
    kGroupsOptionsHelp +
    "  -n, --dry-run      print what would be moved; move nothing, write no journal\n" + kRunOptionsHelp +
    kCommonOptionsHelp + kOutputHelp;

const std::string kRestoreHelp = std::string(
    "Usage: tessara-cli restore [--list] [OPTION]...\n"
    "Moves the files of the last trash action that has files in the trash back to\n"
    "where they were, and prints each path put back. A file is never put back over\n"
    "one that now exists there: it is named on stderr and left in the trash (the\n"
    "exit status is then 1), and the next restore tries it again. A folder it was\n"
    "in that has gone since is made again.\n"
    "\n"
    "  -l, --list         print the journal instead: one line per file, action,\n"
    "                     date (UTC), state (trash, restored or lost) and path\n"
    "      --format=F     tsv (default) or json\n"
    "  -0, --null         end every TSV field with a NUL instead of a tab or newline\n"
    "  -h, --help         this text\n") +
    kOutputHelp;

// The numbers start above every char value and clear of the 0x100 block in Options.cpp. A
// command's own options and the shared ones end up in one getopt table, where the number alone
// tells them apart.
enum GroupsKey { kKeyKeep = 0x300, kKeyReference, kKeyDryRun, kKeyNoVerify };

// The initialisers are the values that hold when an option is not given. dryRun belongs to trash;
// the option table for groups has no entry for it.
struct GroupsOptions {
    RunOptions run;
    KeepPolicy keep = KeepPolicy::Largest;
    // In the order given, which is also the order they are walked in.
    std::vector<std::string> references;
    bool dryRun = false;
    bool verify = true;  // --no-verify: the rate alone
};

// Adds the options groups and trash share to those of ParseRunOptions and stores them from the
// callback, which returns kExitOk to go on or the code from Fail to stop.
int ParseGroupsOptions(int argc, char** argv, const std::string& help, bool trash, GroupsOptions& options) {
    std::vector<option> own = {{"keep", required_argument, nullptr, kKeyKeep},
                               {"reference", required_argument, nullptr, kKeyReference},
                               {"no-verify", no_argument, nullptr, kKeyNoVerify}};
    // The option is registered twice for trash, here as a long name and below as the short letter
    // n; groups gets neither.
    if (trash) own.push_back({"dry-run", no_argument, nullptr, 'n'});
    return ParseRunOptions(argc, argv, help, options.run, trash ? "n" : "", own, [&](int key, const char* value) {
        switch (key) {
        case kKeyKeep:
            if (!ParseKeepPolicy(value, options.keep))
                return Fail(kExitUsage, "unknown keep policy '" + std::string(value) + "' (use largest, newest, oldest or first)");
            break;
        case kKeyReference:
            options.references.push_back(value);
            break;
        case kKeyNoVerify:
            options.verify = false;
            break;
        // Of the keys registered above, 'n' is the one left, so this is --dry-run.
        default:
            options.dryRun = true;
        }
        return kExitOk;
    });
}

// What FindGroups hands to groups and trash. The groups hold indices rather than paths, which is
// why the engine that owns the names is kept beside them.
struct Found {
    CMatchEngine engine;
    std::vector<ImageGroup> groups;
    std::size_t files = 0;  // in the groups
    unsigned long long duplicateBytes = 0;
};

// Parses, walks, compares and groups; kExitOk or the command's exit code.
int FindGroups(int argc, char** argv, const std::string& help, bool trash, GroupsOptions& options, Found& found) {
    if (int rc = ParseGroupsOptions(argc, argv, help, trash, options); rc != kExitOk) return rc;
    CommonOptions& common = options.run.common;
    // argv[0] is the name of the subcommand. References alone are not enough: --reference=A
    // without a PATH ends here.
    if (common.positional.empty()) return Fail(kExitUsage, std::string(argv[0]) + " needs at least one FOLDER");
    // Comes after the check for an empty list, so an empty list read from stdin is no usage error;
    // the walk then covers the references alone.
    if (int rc = ReadPathList(common.positional, common); rc != kExitOk) return rc;

    // The reference folders first: a file they share with the others is theirs.
    std::vector<std::string> folders = options.references;
    folders.insert(folders.end(), common.positional.begin(), common.positional.end());
    // ends[i] is the number of files collected once folders[i] is done, which marks where the
    // files of each folder stop.
    std::vector<std::size_t> ends;
    CMatchEngine& engine = found.engine;
    FileCollector collector;
    std::string error;
    // The cache is opened while the folders are walked.
    engine.m_cacheFolder = CacheFolder(common);
    engine.m_threads = common.jobs;
    engine.OpenCacheAhead();
    if (!CollectFolders(folders, common, collector, engine.m_inputFiles, error, &ends, &engine.m_inputStats))
        return Fail(kExitRunError, error);
    // The references come first in folders, so their files are a prefix of the input. Two
    // references with 3 and 2 files and a PATH with 10 give ends of 3, 5 and 15; ends[1] is 5, so
    // the first five files are references.
    const std::size_t referenceFiles = options.references.empty() ? 0 : ends[options.references.size() - 1];
    // Remembered as paths, because the groups index the decoded names, a different list from the
    // input files, and a position in one says nothing about the other.
    const std::unordered_set<std::string> referencePaths(engine.m_inputFiles.begin(),
                                                         engine.m_inputFiles.begin() + static_cast<long>(referenceFiles));

    engine.m_singleSource = 0;
    engine.m_requestedKeepThreshold = options.run.threshold;
    if (int rc = Run(engine, options.run); rc != kExitOk) return rc;

    GroupOptions grouping;
    grouping.threshold = options.run.threshold;
    grouping.keep = options.keep;
    // One flag for each decoded name, in the same order, so a flag and a name share their index.
    // With decoded names r/a.jpg and b.jpg and only the first among the references, the flags are
    // true, false. Without references the list stays empty.
    if (!referencePaths.empty())
        for (const std::string& name : engine.m_decodedNames) grouping.reference.push_back(referencePaths.count(name) != 0);
    // Both functions work on what the engine holds after its run, so this cannot move above Run.
    found.groups = options.verify ? BuildVerifiedGroups(engine, grouping) : BuildGroups(engine, grouping);
    for (const ImageGroup& g : found.groups) {
        // The 1 is the kept image. Groups with 2 and 1 duplicates count 3 + 2 = 5 files, while the
        // bytes below add up the duplicates alone.
        found.files += 1 + g.members.size();
        for (const GroupMember& m : g.members)
            found.duplicateBytes += static_cast<unsigned long long>(engine.m_decodedFacts[static_cast<std::size_t>(m.index)].fileSize);
    }
    return kExitOk;
}

// Relies on FindGroups counting one kept image for each group: 5 files in 2 groups leave 3
// duplicates.
std::size_t Duplicates(const Found& found) { return found.files - found.groups.size(); }

// Zero takes the plural, as in "0 groups".
const char* Plural(std::size_t n, const char* one, const char* many) { return n == 1 ? one : many; }

// The path is escaped like a TSV field, so a name with a newline in it still gives one line. The
// text in what is written as it is.
void Warn(const std::string& what, const std::string& path) {
    std::string line = "tessara-cli: " + what + ": ";
    AppendTsvField(line, path);
    line += '\n';
    std::fputs(line.c_str(), stderr);
}

// Moves path to the trash through GIO; false with the reason in error.
bool MoveToTrash(const std::string& path, std::string& error) {
    GFile* file = g_file_new_for_path(path.c_str());
    // Has to start as null: GIO sets it on failure, and the test below relies on it staying null
    // otherwise.
    GError* e = nullptr;
    // The result says whether the move worked but not where the file went; RunTrashCommand looks
    // for it afterwards with FindTrashedFile.
    const bool ok = g_file_trash(file, nullptr, &e) != 0;
    if (e) {
        // The message belongs to the GError, so it is copied before the error is freed.
        error = e->message;
        g_error_free(e);
    }
    // Drops the reference that g_file_new_for_path returned, after success and failure alike.
    g_object_unref(file);
    return ok;
}

// The Z in the format is a literal, so the fields must come from gmtime_r and not from local time.
// 86400 gives 1970-01-02T00:00:00Z.
std::string UtcDate(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    // A date with a four-digit year takes 20 characters and the terminator.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

// These words are output that --list documents, so changing one changes the format. The default
// covers InTrash, and a state added to the enum would also print as "trash" until it gets a case.
const char* StateName(TrashedFile::State state) {
    switch (state) {
    case TrashedFile::Restored:
        return "restored";
    case TrashedFile::Lost:
        return "lost";
    default:
        return "trash";
    }
}

// JSON nests the files under their action, while TSV repeats the action and date on each file's
// line. An action without files therefore shows in JSON with an empty list and not at all in TSV.
int ListJournal(const std::vector<TrashAction>& actions, const CommonOptions& options) {
    std::string out;
    if (options.format == OutputFormat::Json) {
        out = "[";
        for (std::size_t a = 0; a < actions.size(); ++a) {
            out += a ? ",\n  {" : "\n  {";
            AppendJsonMember(out, "action", actions[a].id);
            out += ", ";
            AppendJsonMember(out, "date", UtcDate(actions[a].time));
            out += ", \"files\": [";
            for (std::size_t f = 0; f < actions[a].files.size(); ++f) {
                out += f ? ", {" : "{";
                AppendJsonMember(out, "path", actions[a].files[f].path);
                out += ", ";
                AppendJsonMember(out, "state", StateName(actions[a].files[f].state));
                out += "}";
            }
            out += "]}";
        }
        // With no actions out holds just the opening bracket, so the result is [] on one line;
        // otherwise the closing bracket gets its own line.
        out += actions.empty() ? "]\n" : "\n]\n";
    } else {
        for (const TrashAction& action : actions) {
            for (const TrashedFile& file : action.files) {
                Record record(out, options.null);
                record.Field(action.id);
                record.Field(UtcDate(action.time));
                record.Field(StateName(file.state));
                record.Field(file.path);
                record.End();
            }
        }
    }
    WriteOut(out);
    return kExitOk;
}

}  // namespace

// The records go to stdout and the summary to stderr, so a reader of the output gets nothing but
// records. Group numbers exist in TSV only; in JSON the place in the array serves instead.
int RunGroupsCommand(int argc, char** argv) {
    GroupsOptions options;
    Found found;
    if (int rc = FindGroups(argc, argv, kGroupsHelp, false, options, found); rc != kExitOk) return rc;
    const CommonOptions& common = options.run.common;
    const std::vector<std::string>& names = found.engine.m_decodedNames;
    std::string out;
    const bool json = common.format == OutputFormat::Json;
    if (json) out = "[";
    for (std::size_t k = 0; k < found.groups.size(); ++k) {
        const ImageGroup& g = found.groups[k];
        const std::string& keeper = names[static_cast<std::size_t>(g.keeper)];
        if (json) {
            out += k ? ",\n  {" : "\n  {";
            AppendJsonMember(out, "keep", keeper);
            out += ", \"duplicates\": [";
            for (std::size_t m = 0; m < g.members.size(); ++m) {
                out += m ? ", {" : "{";
                AppendJsonMember(out, "path", names[static_cast<std::size_t>(g.members[m].index)]);
                out += ", \"rate\": " + std::to_string(g.members[m].rate) + "}";
            }
            out += "]}";
        } else {
            // k counts from 0 and the printed groups from 1. The kept image and its duplicates
            // carry the same number, which is what ties the lines together.
            const std::string group = std::to_string(k + 1);
            Record keep(out, common.null);
            keep.Field(group);
            keep.Field("keep");
            // The placeholder keeps every record at four fields. With --null all fields end alike,
            // so a reader finds the next record by counting to four.
            keep.Field("-");
            keep.Field(keeper);
            keep.End();
            for (const GroupMember& m : g.members) {
                Record dup(out, common.null);
                dup.Field(group);
                dup.Field("dup");
                dup.Field(std::to_string(m.rate));
                dup.Field(names[static_cast<std::size_t>(m.index)]);
                dup.End();
            }
        }
        // Written out once past 1 MiB (1 << 20 is 1048576 bytes), so a long result is not held in
        // memory whole. The test runs between groups, and the JSON separators depend on k and not
        // on what out holds, so clearing it here does not break the array.
        if (out.size() > (1u << 20)) {
            WriteOut(out);
            out.clear();
        }
    }
    if (json) out += found.groups.empty() ? "]\n" : "\n]\n";
    WriteOut(out);
    if (!common.quiet)
        std::fprintf(stderr, "tessara-cli: %zu %s of %zu files; the %zu %s take %llu bytes\n", found.groups.size(),
                     Plural(found.groups.size(), "group", "groups"), found.files, Duplicates(found),
                     Plural(Duplicates(found), "duplicate", "duplicates"), found.duplicateBytes);
    return kExitOk;
}

// Takes each duplicate through the same steps: check that it is unchanged, move it, find it in the
// trash, journal it, print it. A file that changed or cannot be moved is named and passed over; a
// journal that cannot be written ends the whole run.
int RunTrashCommand(int argc, char** argv) {
    GroupsOptions options;
    Found found;
    if (int rc = FindGroups(argc, argv, kTrashHelp, true, options, found); rc != kExitOk) return rc;
    const CommonOptions& common = options.run.common;
    const CMatchEngine& engine = found.engine;

    TrashJournal journal(TrashJournal::DefaultPath());
    // One id for the whole run: restore works by action, so everything moved here is put back
    // together.
    const std::string action = TrashJournal::NewActionId();
    std::string error;
    // Opened before the first move, so that a journal that cannot be opened stops the run while
    // every file is still in place. A dry run, or a result without groups, has nothing to journal
    // and skips it.
    if (!options.dryRun && !found.groups.empty() && !journal.Open(error)) return Fail(kExitRunError, error + "; nothing moved");
    PathList out(common.format, common.null, true);
    std::size_t moved = 0, failed = 0;
    unsigned long long movedBytes = 0;
    bool stopped = false;
    for (const ImageGroup& g : found.groups) {
        // The duplicates go only while the file kept for them is still the one examined.
        {
            const std::string& keep = engine.m_decodedNames[static_cast<std::size_t>(g.keeper)];
            if (!StillExamined(keep, engine.m_decodedFacts[static_cast<std::size_t>(g.keeper)])) {
                Warn("the kept file changed since it was examined, its duplicates not moved", keep);
                // Each duplicate held back counts as failed, so a group with three adds 3 and the
                // exit status becomes 1.
                failed += g.members.size();
                continue;
            }
        }
        for (const GroupMember& m : g.members) {
            // Looked at before each duplicate and not between a move and its journal line. stopped
            // stays set, so the groups that follow end at their first duplicate too.
            if (stopped || InterruptSignal() != 0) {
                stopped = true;
                break;
            }
            const std::string& path = engine.m_decodedNames[static_cast<std::size_t>(m.index)];
            const CImageFacts& facts = engine.m_decodedFacts[static_cast<std::size_t>(m.index)];
            // Filled before the move, because afterwards nothing is left at path to ask. The
            // device and inode serve to recognise the file in the trash, the size and time go into
            // the journal.
            struct stat entry {};
            if (!StillExamined(path, facts, &entry)) {
                Warn("changed since it was examined, not moved", path);
                ++failed;
                continue;
            }
            // A dry run goes through the same checks and counts and leaves out this block alone,
            // so a file that changed is missing from its list as well.
            if (!options.dryRun) {
                if (!MoveToTrash(path, error)) {
                    Warn("cannot move to the trash (" + error + ")", path);
                    ++failed;
                    continue;
                }
                TrashedFile file;
                file.path = JournalPath(path);
                file.trashed = FindTrashedFile(path, entry.st_dev, entry.st_ino);
                file.size = entry.st_size;
                // Whole nanoseconds: 2 s and 5 ns give 2000000005. RunRestoreCommand computes the
                // same number and compares for equality, so both places must change together.
                file.mtimeNs = static_cast<std::int64_t>(entry.st_mtim.tv_sec) * 1000000000 + entry.st_mtim.tv_nsec;
                // The file is journaled with an empty location and counts as moved; restore takes
                // an empty location as lost.
                if (file.trashed.empty()) Warn("moved, but not found in the trash: restore cannot put it back", path);
                // Without its journal line a move could not be undone: no more moves.
                if (!journal.Trashed(action, file, error)) {
                    // The file has left its folder although the journal has no line for it, so its
                    // path is still printed before the run ends.
                    out.Add(path);
                    ++moved;
                    movedBytes += static_cast<unsigned long long>(facts.fileSize);
                    out.Finish();
                    return Fail(kExitRunError, error + "; no more files moved");
                }
            }
            out.Add(path);
            ++moved;
            movedBytes += static_cast<unsigned long long>(facts.fileSize);
        }
    }
    out.Finish();
    if (!journal.Sync(error)) Fail(kExitRunError, error);
    if (!common.quiet)
        std::fprintf(stderr, "tessara-cli: %zu %s of %zu files; %s %zu %s (%llu bytes) to the trash\n",
                     found.groups.size(), Plural(found.groups.size(), "group", "groups"), found.files,
                     options.dryRun ? "would move" : "moved", moved, Plural(moved, "duplicate", "duplicates"), movedBytes);
    // An interrupt outranks failed moves: after SIGINT, signal 2, the status is 130 whatever
    // failed holds.
    if (stopped) return InterruptStatus();
    return failed > 0 ? kExitRunError : kExitOk;
}

// Works on one action for each call. A file put back or lost is journaled at once; one that is
// left keeps its InTrash state, which is how the next restore comes to try it again.
int RunRestoreCommand(int argc, char** argv) {
    CommonOptions common;
    bool list = false;
    const std::vector<option> own = {{"list", no_argument, nullptr, 'l'}};
    // --list is the one option restore adds, so the callback need not look at the key.
    if (int rc = ParseOptions(argc, argv, kRestoreHelp, "l", own, common, [&](int, const char*) {
            list = true;
            return kExitOk;
        });
        rc != kExitOk)
        return rc;
    if (!common.positional.empty()) return Fail(kExitUsage, "restore takes no PATH (see tessara-cli restore --help)");

    TrashJournal journal(TrashJournal::DefaultPath());
    std::vector<TrashAction> actions;
    std::string error;
    if (!journal.Read(actions, error)) return Fail(kExitRunError, error);
    if (list) return ListJournal(actions, common);

    // The loop runs to the end without a break, so the last match in journal order wins. If
    // actions 1 and 2 have files in the trash and 3 is fully restored, 2 is taken; once 2 is
    // settled, the next restore takes 1. The pointer leads into actions, which must stay unchanged
    // from here on.
    const TrashAction* last = nullptr;
    for (const TrashAction& a : actions)
        for (const TrashedFile& f : a.files)
            if (f.state == TrashedFile::InTrash) last = &a;
    if (!last) {
        if (!common.quiet) std::fputs("tessara-cli: nothing to restore\n", stderr);
        return kExitOk;
    }
    PathList out(common.format, common.null, true);
    std::size_t restored = 0, left = 0, lost = 0;
    for (const TrashedFile& file : last->files) {
        if (file.state != TrashedFile::InTrash) continue;
        struct stat st {};
        // lstat looks at the entry in the trash itself, so a link whose target is gone still
        // counts as present.
        if (file.trashed.empty() || ::lstat(file.trashed.c_str(), &st) != 0) {
            Warn("no longer in the trash", file.path);
            // Without this line the file would stay InTrash in the journal and the next restore
            // would pick the same action for it again.
            if (!journal.Lost(last->id, file, error)) return Fail(kExitRunError, error);
            ++lost;
            continue;
        }
        const std::int64_t mtime = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        // Both values must equal those journaled at the move; a time one nanosecond off counts as
        // changed. Nothing is journaled, so the file is looked at again next time.
        if (st.st_size != file.size || mtime != file.mtimeNs) {
            Warn("changed in the trash, left there", file.path);
            ++left;
            continue;
        }
        switch (PutBack(file.trashed, file.path, error)) {
        case PutBackResult::Done:
            // Journaled after the file is back, so the journal does not claim a restore that
            // failed. If the line cannot be written the run stops, but the path is printed first
            // because the file did return.
            if (!journal.Restored(last->id, file, error)) {
                out.Add(file.path);
                out.Finish();
                return Fail(kExitRunError, error);
            }
            out.Add(file.path);
            ++restored;
            break;
        case PutBackResult::Exists:
            Warn("a file exists there, left in the trash", file.path);
            ++left;
            break;
        case PutBackResult::Failed:
            Warn("cannot put back (" + error + "), left in the trash", file.path);
            ++left;
            break;
        }
    }
    out.Finish();
    if (!journal.Sync(error)) return Fail(kExitRunError, error);
    if (!common.quiet)
        std::fprintf(stderr, "tessara-cli: restored %zu %s of the trash action %s; %zu left in the trash, %zu lost\n",
                     restored, Plural(restored, "file", "files"), last->id.c_str(), left, lost);
    // One file left or lost is enough for status 1, even when all the others were put back.
    return left > 0 || lost > 0 ? kExitRunError : kExitOk;
}

}  // namespace tessara::cli
