// SPDX-License-Identifier: MIT
// Where the program, its data and its plug-ins live.
#pragma once

#include <string>
#include <vector>

namespace tessara {

// The folder of the running executable, ending in "/".
std::string GetProgramFolder();

// The folder that holds the program's data files (exif_inf.pdt,
// sys_delete.jpg, the manual), ending in "/": the install's (or the build
// tree's) share/tessara, found from the executable's folder.
std::string GetDataFolder();

// Folders searched for "*.spi" plug-ins, in order: the program's own plug-in
// folder, found from the executable's folder as the data folder is, then
// $XDG_DATA_HOME/tessara/plugins.
std::vector<std::string> GetPluginFolders();

// The file next to the executable that marks a build tree or a portable
// install, whose own folder then holds what the user changes (shortcut.csv).
extern const char* const kPortableMarkerName;  // "tessara.portable"
bool IsPortableFolder(const std::string& folder);

// Shell folder ids in use: 0 desktop, 16 desktop directory, 5 documents.
// The path comes without a trailing "/".
std::string GetSpecialFolderPath(int id);

// $XDG_CONFIG_HOME (or ~/.config), without a trailing "/".
std::string GetConfigHome();
// $XDG_DATA_HOME (or ~/.local/share), without a trailing "/".
std::string GetDataHome();
// $XDG_CACHE_HOME (or ~/.cache), without a trailing "/".
std::string GetCacheHome();
// $XDG_STATE_HOME (or ~/.local/state), without a trailing "/".
std::string GetStateHome();

// Joins a folder and a name with exactly one "/" between them.
std::string JoinPath(const std::string& folder, const std::string& name);
// The part of a path after its last "/" (the whole path when it has none).
std::string FileNameOf(const std::string& path);

}  // namespace tessara
