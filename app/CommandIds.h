// SPDX-License-Identifier: MIT
// The command ids live in ui/, below the frame and the panes; this name is
// kept for the window tests.
#pragma once

#include "ui/CommandIds.h"
