// SPDX-License-Identifier: MIT
// Opening the tool windows from the source preview view, and the rectangle
// they keep in the settings.
#pragma once

#include <QString>
#include <Qt>
#include <QStringList>

class QWidget;

namespace tessara {

class CTessaraDoc;
class CDlgExif;
class CDlgFindJpeg;

// The tool windows are dialogs owned by the main window (kept above it),
// resizable, with minimise and maximise boxes.
constexpr Qt::WindowFlags kToolWindowFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                             Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                                             Qt::WindowCloseButtonHint;

// The camera-information search window: created on the first call (a child
// window of view's top-level window), shown again on later ones.
CDlgExif* OpenExifWindow(CTessaraDoc* doc, QWidget* view);
// The similar-image search window, likewise.
CDlgFindJpeg* OpenFindJpegWindow(CTessaraDoc* doc, QWidget* view);
// Destroys both tool windows of the top-level window, when they exist.
void CloseToolWindows(QWidget* top);
// Runs the search wizard modally.
void RunSearchWizard(CTessaraDoc* doc);

// "settings"/key: the window's rectangle (without its frame) as
// FormatWindowRect's text.
void SaveToolWindowRect(QWidget* window, const char* key);
// Moves the window to the stored rectangle when there is one and its
// top-left corner lies on the screen.
void RestoreToolWindowRect(QWidget* window, const char* key);

// Image file dialog filter text (description|pattern| pairs) in Qt's form.
QStringList ToQtFilters(const std::string& filter);

}  // namespace tessara
