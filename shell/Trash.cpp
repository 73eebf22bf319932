// SPDX-License-Identifier: MIT
#include "shell/Trash.h"

#include <gio/gio.h>
#include <sys/stat.h>

namespace tessara {

// Trashes one path by its bytes through GIO; the lstat first turns away an empty or absent name,
// yet lets a dangling symbolic link through.
bool MovePathToTrash(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) return false;
    GFile* file = g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    const gboolean moved = g_file_trash(file, nullptr, &error);
    if (error) g_error_free(error);
    g_object_unref(file);
    return moved;
}

}  // namespace tessara
