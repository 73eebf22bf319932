// SPDX-License-Identifier: MIT
// The freedesktop trash for a file named by its bytes. Qt's own
// QFile::moveToTrash takes the name as text and so cannot move a file whose
// name is not UTF-8; GIO works on the bytes.
#pragma once

#include <string>

namespace tessara {

// Moves the file (or symbolic link, not what it names) to the trash; false
// when it is not there or cannot be moved.
bool MovePathToTrash(const std::string& path);

}  // namespace tessara
