// Turns a folder into a flat list of file paths under the extension filter.
#pragma once

#include <string>
#include <vector>

namespace tessara {

enum ExtensionFilterMode {
    FilterByExtension = 0,       // only files whose path ends in the extension text
    FilterAll = 1,               // every file
    FilterExcludeExtension = 2,  // every file whose path does not end in the excluded text
};

// The three filter settings every search shares.
struct ExtensionFilter {
    int mode = FilterByExtension;
    std::string extension = "jpg";
    std::string excludedExtension = "txt";
};

// The path lowered (ASCII A-Z only; multibyte characters stay whole) ends in
// the extension text, which is compared as it stands (not lowered).
bool HasExtension(const std::string& path, const std::string& extension);

// Each walk appends full paths at the tail of list in the directory's own
// order, depth first and pre-order, and returns the list's size afterwards.
// Subfolders are walked only when recurse is exactly 1.
int CollectFiles(std::vector<std::string>& list, const std::string& folder, int recurse);
int CollectFilesWithExtension(std::vector<std::string>& list, const std::string& folder, const std::string& extension,
                              int recurse);
int CollectFilesWithoutExtension(std::vector<std::string>& list, const std::string& folder,
                                 const std::string& extension, int recurse);

// The walk of the filter's mode; returns the list's size afterwards (an
// unknown mode walks nothing).
int CollectByFilter(std::vector<std::string>& list, const std::string& folder, int recurse,
                    const ExtensionFilter& filter);

}  // namespace tessara
