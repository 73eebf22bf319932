// SPDX-License-Identifier: MIT
// Pictures the program draws itself: tool bar buttons, the folder icon, the
// program icon and the About box picture.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace tessara {

// The 32x32 image of a tool bar command, drawn on light grey RGB(192, 192, 192)
// which becomes transparent.
QPixmap ToolbarImage(int commandId);
QIcon FolderIcon();
QIcon AppIcon();
QPixmap AboutPicture();

}  // namespace tessara
