// SPDX-License-Identifier: MIT
// Command routing: a command goes to the active pane first, then to the
// document, the frame and the application. A command that nobody handles is
// shown greyed.
#pragma once

namespace tessara {

// The state an update request collects for a menu item or tool bar button.
struct CCmdUI {
    bool enabled = true;
    bool checked = false;
    bool checkable = false;
};

class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;
    // With ui null: run the command; true when this target handled it.
    // With ui set: fill the item's state; true when this target has a handler.
    virtual bool OnCmdMsg(int id, CCmdUI* ui) = 0;
};

}  // namespace tessara
