// SPDX-License-Identifier: MIT
// The Exif search worker's procedure: reads every file of the reader's file
// list, tests it against the reader's condition and reports each step to the
// reader's target with synchronous sends.
#pragma once

#include <cstddef>
#include <functional>

#include "exif/ExifReader.h"
#include "platform/Messages.h"

namespace tessara {

// Worker -> window. wParam -> std::string (path; empty at the end),
// lParam -> int (status 100 while a file is examined, 200 at the end).
constexpr unsigned kMsgExifStatus = kWmApp + 11;
// wParam -> int (percent of files done), lParam -> std::string (path).
constexpr unsigned kMsgExifProgress = kWmApp + 12;
// wParam -> ExifRecord (the record just appended to the result list),
// lParam -> int (status).
constexpr unsigned kMsgExifRecord = kWmApp + 13;
// Progress window's cancel button -> window; both -> int 0.
constexpr unsigned kMsgExifCancel = kWmApp + 14;

constexpr int kExifStatusBusy = 100;
constexpr int kExifStatusDone = 200;

// Shown when the reader's file list is empty.
extern const char* const kExifNoFilesMessage;  // "指定ﾌｫﾙﾀﾞに指定条件ﾌｧｲﾙが見つかりません"

// Runs one search on the reader (on the worker thread): empties the result
// list, upper-cases the condition text, then for each file until the cancel
// flag is 1 sends status 100, reads it, sets its match state (0 for a file
// without Exif or one that cannot be opened), appends the record and sends it,
// and sends the progress. Ends with status 200 and an empty path. With an
// empty file list, showMessage (when given) gets kExifNoFilesMessage first.
// beforeRecord, when given, sees file k's record just before it is sent, on
// the same thread.
using ExifRecordHook = std::function<void(std::size_t k, const ExifRecord& record)>;
void RunExifSearch(ExifReader& reader, void (*showMessage)(const char* text) = nullptr,
                   const ExifRecordHook& beforeRecord = {});

}  // namespace tessara
