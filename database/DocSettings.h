// SPDX-License-Identifier: MIT
// The settings of the main window the document mirrors: read from the profile
// once, when the document is made; the panes read and change them through the
// document and write the profile themselves. The values that matter only at
// one moment are read afresh from the profile then.
#pragma once

#include <string>

namespace tessara {

class CDocSettings {
public:
    CDocSettings();

    int m_shrinkSource = 1;           // Settings/small: the source preview fitted to its pane
    int m_shrinkCandidate = 1;        // Settings/secondsmall: the candidate preview likewise
    int m_filterMode = 0;             // settings/JPEG_RADKAKU: which files the folder walk takes
    std::string m_extension;          // settings/JPEG_EDTKAKU
    std::string m_excludedExtension;  // settings/JPEG_EDTNOT
    int m_shapeCheck = 0;             // settings/CHK_FORM: the shape option of a run

    // Settings/jpegOK: only JPEG files are previewed.
    static bool PreviewJpegOnly();
    // Settings/cpu: the share of the machine a run takes (0 all, 1 normal, 2 low).
    static int RunCpuShare();
    // Whether runs keep their signatures in the cache.
    static bool RunSignatureCache();
};

}  // namespace tessara
