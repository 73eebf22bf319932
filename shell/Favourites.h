// SPDX-License-Identifier: MIT
// Favourite search folders, kept in "shortcut.csv": one folder per line,
// "PATH,FLAG" with FLAG "1" (search subfolders) or "0", lines ending CR LF.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "database/SearchFolder.h"

namespace tessara {

extern const char* const kFavouritesFileName;  // "shortcut.csv"

// Where shortcut.csv lives: the executable's folder in a build tree or a
// portable install (IsPortableFolder), else $XDG_CONFIG_HOME/velmora/
// (created when missing), never a shared bin/ folder.
std::string GetFavouritesPath();
std::string GetFavouritesPath(const std::string& programFolder);

// The lines of the text: each split at its first comma into path and flag
// (the flag's leading decimal number, 0 when there is none). A non-empty
// line without a comma is a path with flag 0; empty lines are skipped. A
// line that begins with a quoted path ("..." with "" for a quote, which may
// span lines) takes the path from the quotes and the flag after them.
std::vector<CSearchFolder> ParseFavourites(std::string_view text);

// "PATH,1" or "PATH,0" (1 only for subfolders == 1) and CR LF per folder.
// A path with a comma, CR or LF, or beginning with a quote, is quoted so
// that it reads back whole; every other path is written as it is.
std::string SerializeFavourites(const std::vector<CSearchFolder>& favourites);

// Replaces favourites with the file's lines; a missing file is created
// empty. False, with favourites unchanged, when the file can be neither
// read nor created.
bool LoadFavourites(const std::string& path, std::vector<CSearchFolder>& favourites);

// Writes through a temporary file renamed over path; false (and the old file
// unchanged) when it cannot be written.
bool SaveFavourites(const std::string& path, const std::vector<CSearchFolder>& favourites);

}  // namespace tessara
