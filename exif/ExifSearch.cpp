// SPDX-License-Identifier: MIT
#include "exif/ExifSearch.h"

#include <string>

#include "exif/ExifCondition.h"

namespace tessara {

// Walks the reader's file list on the calling thread and turns each file into a record in
// m_results; the reader holds the input, the output and the cancel flag. Messages carry pointers
// to locals and reader members, so a send has to finish before the loop moves on. The closing done
// status is sent for empty and cancelled runs too.
const char* const kExifNoFilesMessage = "指定ﾌｫﾙﾀﾞに指定条件ﾌｧｲﾙが見つかりません";

namespace {

void Send(ExifReader& reader, unsigned message, void* wParam, void* lParam) {
    if (reader.m_target) reader.m_target->Send(message, wParam, lParam);
}

}  // namespace

void RunExifSearch(ExifReader& reader, void (*showMessage)(const char*), const ExifRecordHook& beforeRecord) {
    const std::size_t count = reader.m_files.size();
    if (count == 0) {
        if (showMessage) showMessage(kExifNoFilesMessage);
    } else {
        reader.m_results.clear();
        reader.m_conditionText = ToUpperAscii(reader.m_conditionText);
        const ExifCondition condition = MakeExifCondition(reader.m_conditionKind, reader.m_conditionText,
                                                          reader.m_dateFrom, reader.m_dateTo);
        for (std::size_t done = 0; done < count; ++done) {
            // Looked at only between files: a file already being read is finished, and the records
            // gathered so far stay.
            if (reader.m_cancel.load() == 1) break;
            std::string path = reader.m_files[done];
            reader.m_status = kExifStatusBusy;
            Send(reader, kMsgExifStatus, &path, &reader.m_status);

            ExifRecord record;
            std::int64_t size = 0;
            const int result = reader.ReadExif(path, record, size);
            record.matchState = ExifMatchState(result, record, condition);
            record.path = path;
            record.size = size;
            reader.m_results.push_back(record);
            if (beforeRecord) beforeRecord(done, reader.m_results.back());
            // This address points into m_results and holds only until the next push_back, which
            // may reallocate.
            Send(reader, kMsgExifRecord, &reader.m_results.back(), &reader.m_status);

            // Multiplying before dividing keeps the fraction: three files give 33, 66 and 100.
            reader.m_progress = static_cast<int>((done + 1) * 100 / count);
            Send(reader, kMsgExifProgress, &reader.m_progress, &path);
        }
    }
    std::string empty;
    reader.m_status = kExifStatusDone;
    Send(reader, kMsgExifStatus, &empty, &reader.m_status);
}

}  // namespace tessara
