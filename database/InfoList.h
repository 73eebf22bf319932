// SPDX-License-Identifier: MIT
// The information list of the image last shown: the facts read from its
// file, and the texts of the rows that show them in the main window and the
// similar-image window.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <string>

#include "exif/ExifReader.h"
#include "imageio/PixelImage.h"
#include "platform/OleDateTime.h"

class QTreeWidget;

namespace tessara {

// Facts about the image last shown.
struct CImageInfo {
    std::string name;    // file name with extension
    std::string folder;  // folder part with its trailing "/"
    int width = 0;
    int height = 0;
    long long fileSize = 0;
    OleDateTime created;
    OleDateTime modified;

    // The facts of the file at path, shown as image, and its Exif read by
    // reader: the reader's status, or 0 (nothing changed) when the file
    // cannot be read.
    int Read(const std::string& path, const PixelImage& image, ExifReader& reader);
};

class CInfoList {
    Q_DECLARE_TR_FUNCTIONS(tessara::CInfoList)
public:
    // The rows of info; with exifStatus nonzero also the Exif values of
    // reader's tag table that the list shows.
    static void Fill(QTreeWidget* list, const CImageInfo& info, int exifStatus, const ExifReader& reader);
    // A date and time as the lists show it: the locale's date, the time with
    // seconds; empty when the value is invalid.
    static QString FormatDateTime(const OleDateTime& t);
    // A text of the Exif reader (no information, flash fired or off, the
    // labels of the information lists) in the window's language; any other
    // text as it is.
    static QString ExifText(const std::string& text);
};

}  // namespace tessara
