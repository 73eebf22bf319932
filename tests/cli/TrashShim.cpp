// SPDX-License-Identifier: MIT
// Preloaded into tessara-cli by the trash tests: after the first file has
// gone to the trash, appends a byte to the file named by TEST_TRASH_TOUCH,
// as another program changing a file between its examination and its move.
#include <dlfcn.h>
#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>

extern "C" gboolean g_file_trash(GFile* file, GCancellable* cancellable, GError** error) {
    using Trash = gboolean (*)(GFile*, GCancellable*, GError**);
    static Trash real = reinterpret_cast<Trash>(::dlsym(RTLD_NEXT, "g_file_trash"));
    static bool touched = false;
    const gboolean ok = real(file, cancellable, error);
    if (!touched) {
        touched = true;
        if (const char* path = std::getenv("TEST_TRASH_TOUCH")) {
            if (std::FILE* f = std::fopen(path, "ab")) {
                std::fputc(0, f);
                std::fclose(f);
            }
        }
    }
    return ok;
}
