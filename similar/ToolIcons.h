// SPDX-License-Identifier: MIT
// Icons of the tool windows' result lists, drawn by the program: 140 the
// reference picture, 161/170 a yellow ring (reaches the threshold or
// matched), 162/171 a red cross (the others). 16x16 for 140/161/162 small,
// 32x32 for the large ones.
#pragma once

#include <QPixmap>

namespace tessara {

enum ToolIconId {
    kIconReference = 140,
    kIconHitSmall = 161,
    kIconMissSmall = 162,
    kIconHitLarge = 170,
    kIconMissLarge = 171,
};

// The icon at the given size (16 or 32); icon 140 comes in both.
QPixmap ToolIcon(int id, int size);

}  // namespace tessara
