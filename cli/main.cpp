#include <cstdio>
#include <cstring>
#include <string>

#include "cli/Commands.h"
#include "cli/Options.h"

namespace {

const char kUsage[] =
    "Usage: tessara-cli COMMAND [OPTIONS] ARGS...\n"
    "\n"
    "Commands:\n"
    "  compare [options] FOLDER...            every pair whose rate reaches the threshold\n"
    "  similar [options] REFERENCE FOLDER...  every image against one reference image\n"
    "  exif [--search KIND TEXT | --date FROM TO] [options] PATH...\n"
    "                                         camera information of files and folders\n"
    "\n"
    "Options:\n"
    "  --threshold N    match threshold in whole percent, 0..100 (default 80)\n"
    "  --shape          add the shape features to the signatures\n"
    "  --recursive, -r  walk subfolders too\n"
    "  --filter F       ext:EXT (default ext:jpg), all, or exclude:EXT\n"
    "  --format F       tsv (default) or json\n"
    "  --jobs N, -j N   threads for decoding and comparing (default: every core)\n"
    "  --verbose, -v    list on stderr the files that could not be decoded, the folders\n"
    "                   that could not be read and the entries that are not files\n"
    "  --help, -h       this text\n"
    "  --version        the program's version\n"
    "\n"
    "A file reached by several paths (links, overlapping folders) is one image,\n"
    "listed under the first path met. Rates are in hundredths of a percent\n"
    "(0..10000). Exit codes: 0 success, 1 run-time error, 2 usage error.\n";

}  // namespace

int main(int argc, char** argv) {
    using namespace tessara::cli;
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    if (command == "--version") {
        std::printf("tessara-cli %s\n", TESSARA_VERSION);
        return kExitOk;
    }
    if (command == "compare") return RunCompareCommand(argc - 2, argv + 2);
    if (command == "similar") return RunSimilarCommand(argc - 2, argv + 2);
    if (command == "exif") return RunExifCommand(argc - 2, argv + 2);
    return Fail(kExitUsage, "unknown command '" + command + "' (see tessara-cli --help)");
}
