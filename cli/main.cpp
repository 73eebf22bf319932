// SPDX-License-Identifier: MIT
#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "cli/Options.h"
#include "cli/Output.h"

namespace {

// Prepares the process, picks a subcommand by the first argument and turns its result into the
// exit status. main fills closed standard streams first, then installs the terminate and interrupt
// handlers, and only then dispatches. Dispatch answers help and version requests itself and hands
// the other known commands to their Run function. stdout is closed after the command returns, so
// an output error that shows up late still changes the exit status.
const char kUsageHead[] =
    "Usage: tessara-cli COMMAND [OPTION]... ARGS...\n"
    "Finds look-alike pictures in folders.\n"
    "\n"
    "Commands:\n"
    "  compare [OPTION]... PATH...            every pair whose rate reaches the threshold\n"
    "  similar [OPTION]... REFERENCE PATH...  every image against one reference image\n"
    "  exif [OPTION]... PATH...               camera information of files and folders\n"
    "  groups [OPTION]... PATH...             look-alikes in groups, one kept in each\n"
    "  trash [OPTION]... PATH...              each group's duplicates to the trash\n"
    "  restore [--list]                       the files of the last trash action back\n"
    "  plugins                                the plug-in folders, plug-ins and refused files\n"
    "  list [OPTION]... PATH...               the files a comparison examines\n"
    "  sign [OPTION]... --out FILE PATH...    signatures of files, to a table\n"
    "  pairs [OPTION]... --out FILE A B       pairs of two tables, to a result file\n"
    "  merge [OPTION]... PARTIAL...           partial results, as compare prints\n"
    "\n"
    "'tessara-cli COMMAND --help' describes a command and its options. A folder\n"
    "PATH is walked, a file is taken as it is, and a single PATH '-' reads the\n"
    "paths from stdin (one a line, or NUL-separated with -0). A file reached by\n"
    "several paths (links, overlapping folders) is one image, listed under the\n"
    "first path met. Rates are in hundredths of a percent (0..10000).\n"
    "\n"
    "  -V, --version  the program's version\n"
    "\n"
    "Options of compare and similar:\n"
    "  -t, --threshold=N  match threshold in whole percent, 0..100 (default 80 for\n"
    "                     compare, 0 for similar)\n"
    "      --shape        add the shape features to the signatures\n"
    "      --verify       only the pairs a structural check says are the same picture\n";

const char kUsageGroups[] =
    "\n"
    "Options of groups and trash (and those of compare):\n"
    "      --keep=POLICY      the image each group keeps: largest (default),\n"
    "                         newest, oldest or first\n"
    "      --reference=FOLDER its files are never a duplicate (repeatable)\n"
    "  -n, --dry-run          trash: print what would be moved, move nothing\n"
    "\n"
    "Options of restore:\n"
    "  -l, --list             print the journal of trash actions\n";

const char kUsageExif[] =
    "\n"
    "Options of exif:\n"
    "      --search KIND [TEXT]  files whose camera information meets a condition\n"
    "      --date FROM TO        files taken from FROM to TO (see exif --help)\n"
    "\n"
    "Options of every command:\n";

std::string Usage() {
    using namespace tessara::cli;
    // The order is part of the text: kUsageHead ends inside the list of comparison options that
    // kRunOptionsHelp continues, and kUsageExif ends with the heading that kCommonOptionsHelp
    // needs above it.
    return std::string(kUsageHead) + kRunOptionsHelp + kUsageGroups + kUsageExif + kCommonOptionsHelp + kOutputHelp;
}

// An allocation that fails, on any thread, ends the command with a message
// rather than an abort.
[[noreturn]] void OnTerminate() {
    // Null when terminate was called without an exception being handled, for instance by
    // destroying a joinable std::thread; that case goes straight to abort.
    if (std::exception_ptr e = std::current_exception()) {
        try {
            // Rethrowing is how the type behind an exception_ptr is found out. Whatever is not
            // bad_alloc is swallowed by the second handler and reaches abort below.
            std::rethrow_exception(e);
        } catch (const std::bad_alloc&) {
            std::fputs("tessara-cli: out of memory\n", stderr);
            // _Exit runs no destructors or atexit handlers, which could allocate again or touch
            // data that other threads still use.
            std::_Exit(tessara::cli::kExitRunError);
        } catch (...) {
        }
    }
    std::abort();
}

int Dispatch(int argc, char** argv) {
    using namespace tessara::cli;
    if (argc < 2) {
        // A missing command is a usage error, so the text goes to stderr and stdout stays empty
        // for a program reading it; help that was asked for goes to stdout with status 0.
        std::fputs(Usage().c_str(), stderr);
        return kExitUsage;
    }
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        WriteOut(Usage());
        return kExitOk;
    }
    if (command == "--version" || command == "-V") {
        WriteOut(std::string("tessara-cli ") + TESSARA_VERSION + "\n");
        return kExitOk;
    }
    // Stays null only until the chain below has run: an unknown name returns from its last branch,
    // so the call is never made through a null pointer.
    int (*run)(int, char**) = nullptr;
    if (command == "compare") run = RunCompareCommand;
    else if (command == "similar") run = RunSimilarCommand;
    else if (command == "exif") run = RunExifCommand;
    else if (command == "plugins") run = RunPluginsCommand;
    else if (command == "list") run = RunListCommand;
    else if (command == "sign") run = RunSignCommand;
    else if (command == "pairs") run = RunPairsCommand;
    else if (command == "merge") run = RunMergeCommand;
    else if (command == "groups") run = RunGroupsCommand;
    else if (command == "trash") run = RunTrashCommand;
    else if (command == "restore") run = RunRestoreCommand;
    else return Fail(kExitUsage, "unknown command '" + command + "' (see tessara-cli --help)");
    // Drops the program's name so that argv[0] is the command's, as ParseOptions expects:
    // "tessara-cli list a" arrives as argc 2 with "list" and "a".
    const int rc = run(argc - 1, argv + 1);
    // kExitHelpShown is -1, which the shell would see as status 255, so it is mapped to success
    // here.
    return rc == kExitHelpShown ? kExitOk : rc;
}

// A standard stream the caller closed gets /dev/null opened the other way,
// so that no file the run opens takes its number (and the run's messages or
// output land in it), while using the stream fails as before.
void HoldClosedStandardStreams() {
    // Ascending order matters because open returns the lowest free number: once the lower streams
    // are held, the new descriptor is fd itself. With 0 and 2 closed, the first open gives 0 and
    // the second gives 2.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // Reading from a write-only descriptor, or writing to a read-only one, fails with EBADF
        // just as on a closed one. O_CLOEXEC lets a program started by exec find the stream
        // closed, as the caller left it.
        const int held = ::open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
        // A different number comes back when a lower stream could not be held; keeping it would
        // occupy the wrong stream.
        if (held >= 0 && held != fd) ::close(held);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Has to precede anything that may open a descriptor, or that file could already have taken
    // the number 0, 1 or 2.
    HoldClosedStandardStreams();
    std::set_terminate(OnTerminate);
    tessara::cli::InstallInterruptHandlers();
    const int rc = Dispatch(argc, argv);
    // Nothing may be written to stdout after this. If the last bytes cannot be written, the
    // process ends inside this call and rc is not used.
    tessara::cli::CloseOut();
    return rc;
}
