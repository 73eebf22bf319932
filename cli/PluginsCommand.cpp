// SPDX-License-Identifier: MIT
// tessara-cli plugins: the plug-in folders searched, the plug-ins loaded with
// their formats, and the files refused with the reason.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/Options.h"
#include "cli/Output.h"
#include "cli/Plugins.h"
#include "imageio/SusieHost.h"
#include "platform/Paths.h"

namespace tessara::cli {
namespace {

// Lists the plug-in folders and what loading them brought up, either on request or as warnings.
// ListingHost loads each folder through CSusieHost and gathers folders, plug-ins and refusals as
// Items in one vector, in the order they come up. RunPluginsCommand writes every Item as a record
// on the normal output, while ReportRefusedPlugins puts only the ones worth a warning on stderr.
// Both tell Items apart by their first field and their number of fields, so a change to the fields
// pushed in ListingHost must be followed in both.
const std::string kPluginsHelp = std::string(
    "Usage: tessara-cli plugins [OPTION]...\n"
    "Lists the plug-in folders searched, in order, and what was found there, one\n"
    "item a line, tab-separated:\n"
    "  folder   PATH [why it was not searched]\n"
    "  plugin   PATH EXTENSIONS DESCRIPTION   (one line per format)\n"
    "  refused  PATH REASON\n"
    "\n"
    "  -0, --null         end every field with a NUL instead of a tab or newline\n"
    "  -h, --help         this text\n");

const char kNotFound[] = "not found";

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// One line of the listing, in the order the host met it.
struct Item {
    std::vector<std::string> fields;
};

// Collects instead of printing, so that the two callers below can choose what to show and where.
// The base class calls the overrides; Load supplies the folder lines between them.
class ListingHost : public CSusieHost {
public:
    std::vector<Item> items;

    // Loads one folder of GetPluginFolders, noting it first.
    void Load(const std::string& folder) {
        std::string why;
        // The empty test comes first because it guards folder[0]. A relative path is refused
        // without looking at the disk, even when such a folder exists.
        if (folder.empty() || folder[0] != '/') why = "a relative path";
        else if (!IsDirectory(folder)) why = kNotFound;
        // Two fields mean the folder was searched, three mean it was not, the third being the
        // reason. ReportRefusedPlugins reads fields[2] only after testing for the third field. The
        // push stands before LoadPlugins so that whatever the load adds follows its folder.
        items.push_back(why.empty() ? Item{{"folder", folder}} : Item{{"folder", folder, why}});
        if (why.empty()) LoadPlugins(folder);
    }

    int OnPluginAdded(const std::string&, const std::string&, int index) override {
        // The index counts from 1: index 1 is Plugins()[0].
        const CSusiePlugin& p = Plugins()[static_cast<std::size_t>(index - 1)];
        // A plug-in without formats still gets one line, with extensions and description empty, so
        // the line keeps its four fields.
        if (p.formatCount == 0) items.push_back({{"plugin", p.fullPath, "", ""}});
        for (int k = 0; k < p.formatCount; ++k)
            items.push_back({{"plugin", p.fullPath, p.extensions[static_cast<std::size_t>(k)],
                              p.descriptions[static_cast<std::size_t>(k)]}});
        return 1;
    }

    void OnPluginRefused(const std::string& path, const std::string& reason) override {
        items.push_back({{"refused", path, reason}});
    }
};

}  // namespace

// Loads all the folders again with a host of its own and writes what was refused to stderr, which
// keeps the warnings out of a command's results.
void ReportRefusedPlugins() {
    ListingHost host;
    for (const std::string& folder : GetPluginFolders()) host.Load(folder);
    std::string line;
    for (const Item& item : host.items) {
        // A missing folder is the usual case for the user's own one.
        if (item.fields[0] == "plugin" || (item.fields[0] == "folder" && (item.fields.size() == 2 || item.fields[2] == kNotFound)))
            continue;
        // The items left here, skipped folders and refused files, have three fields, so fields[2]
        // is present.
        line = item.fields[0] == "folder" ? "plug-in folder not searched (" + item.fields[2] + "): "
                                          : "plug-in refused (" + item.fields[2] + "): ";
        AppendTsvField(line, item.fields[1]);
        line += '\n';
        std::fputs(line.c_str(), stderr);
    }
}

int RunPluginsCommand(int argc, char** argv) {
    CommonOptions options;
    // The command has no options of its own, hence the empty lists and a handler that does
    // nothing. Any status but kExitOk ends the command before a plug-in is loaded.
    if (int rc = ParseOptions(argc, argv, kPluginsHelp, "", {}, options, [](int, const char*) { return kExitOk; });
        rc != kExitOk)
        return rc;
    if (!options.positional.empty()) return Fail(kExitUsage, "plugins takes no arguments");
    ListingHost host;
    for (const std::string& folder : GetPluginFolders()) host.Load(folder);
    std::string out;
    for (const Item& item : host.items) {
        // With options.null the record ends its fields as the help text says for -0. The whole
        // listing is built up in out and handed over by one WriteOut.
        Record record(out, options.null);
        for (const std::string& field : item.fields) record.Field(field);
        record.End();
    }
    WriteOut(out);
    return kExitOk;
}

}  // namespace tessara::cli
