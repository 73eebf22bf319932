// SPDX-License-Identifier: MIT
#include "imageio/JpegError.h"

namespace tessara {
namespace {

void OnOutputMessage(j_common_ptr) {}

}  // namespace

jpeg_error_mgr* UseJpegErrorManager(JpegErrorManager& err) {
    jpeg_std_error(&err.pub);
    err.pub.error_exit = FailJpeg;
    err.pub.output_message = OnOutputMessage;
    return &err.pub;
}

// err points at pub, the first member of JpegErrorManager, so the cast recovers the enclosing
// object; the armed setjmp then returns 1.
void FailJpeg(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1); }

}  // namespace tessara
