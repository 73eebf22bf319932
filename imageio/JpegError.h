// SPDX-License-Identifier: MIT
// The libjpeg error manager of every JPEG decode and encode: an error jumps
// back to the caller's setjmp instead of exiting, and nothing is printed.
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace tessara {

struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// Fills in err and returns it as the library's error manager (for cinfo.err).
// The caller arms err.jump with setjmp before the first call that may fail.
jpeg_error_mgr* UseJpegErrorManager(JpegErrorManager& err);

// Leaves the library call in progress for err.jump of cinfo's error manager.
[[noreturn]] void FailJpeg(j_common_ptr cinfo);

}  // namespace tessara
