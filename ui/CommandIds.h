// SPDX-License-Identifier: MIT
// Command numbers of the menus, the tool bar and the accelerators.
#pragma once

#include <QString>

namespace tessara {

enum CommandId : int {
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_MRU_FILE1 = 57616,  // .. 57619
    ID_APP_EXIT = 57665,
    ID_APP_ABOUT = 57664,
    ID_HELP_INDEX = 57670,
    ID_HELP_FINDER = 32796,
    ID_NEXT_PANE = 57680,
    ID_PREV_PANE = 57681,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_UNDO = 57643,
    ID_VIEW_TOOLBAR_STD = 32815,
    ID_VIEW_STATUS_BAR = 59393,

    ID_SOURCE_LARGE = 1166,  // .. 1170: source view modes 0..4
    ID_CAND_LARGE = 32831,   // .. 32835: candidate view modes 0..4

    ID_FOLDER_REGISTER = 32793,
    ID_FOLDER_UNREGISTER = 32778,
    ID_FOLDER_TOGGLE_SUB = 32851,
    ID_FOLDER_REFRESH = 32838,
    ID_FAV_EDIT = 32850,
    ID_FAV_DESKTOP = 32841,
    ID_FAV_DOCUMENTS = 32842,
    ID_FAV_FIRST = 36001,
    ID_COMPARE_START = 32830,
    ID_RESULT_REFRESH = 32839,
    ID_RESULT_DELETE = 32836,
    ID_TOOL_EXIF = 32804,
    ID_TOOL_ALIKE = 32855,
    ID_SYSTEM_SETTINGS = 32807,
    ID_EXPLORE = 32845,
    ID_HOMEPAGE = 32797,

    // Context menus
    ID_SOURCE_PREVIEW_TOGGLE = 32846,
    ID_CAND_PREVIEW_TOGGLE = 32848,
    ID_CAND_PREVIEW_DELETE = 32849,
    ID_CAND_SHOW = 32852,
    ID_SOURCE_SHOW = 32853,
    ID_SOURCE_DELETE = 32854,
    ID_GROUPS_TRASH = 32870,  // the duplicates of every group to the trash
    ID_WINDOW_LARGE = 32819,  // .. 32823: result lists of the search windows
};

// Idle prompt of the status bar (string 57345).
QString IdlePrompt();

// The string table entry of a command in the window's language:
// "prompt\ntool tip"; empty when none.
QString CommandString(int id);
// Its first line (the status-bar prompt) and second line (the tool tip).
QString CommandPrompt(int id);
QString CommandToolTip(int id);

}  // namespace tessara
