// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "TiffFixture.h"
#include "exif/ExifSearch.h"
#include "tests/support/TempDir.h"

using namespace tessara;

namespace {

// Runs RunExifSearch over a temporary folder with two small files and one missing path, then
// checks the messages it sends and the results it leaves on the ExifReader. The fixture fills the
// reader's file list, and each test plugs a Recorder in as m_target before the search. During the
// run the recorder turns messages into Sent entries, which the tests compare with the expected
// sequence. It can also set the reader's cancel flag from inside a record message, so that a
// cancel lands at a known point.
struct Sent {
    unsigned message;
    std::string text;  // path (status, progress) or record path
    int number;        // status, percent or match state
};

class Recorder : public MessageTarget {
public:
    explicit Recorder(ExifReader& reader, int cancelAfterRecords = -1)
        : m_reader(reader), m_cancelAfter(cancelAfterRecords) {}

    long Send(unsigned message, void* wParam, void* lParam) override {
        if (message == kMsgExifStatus) {
            sent.push_back({message, *static_cast<std::string*>(wParam), *static_cast<int*>(lParam)});
        } else if (message == kMsgExifProgress) {
            // Progress carries its payload the other way round from status: the number is in
            // wParam and the path in lParam.
            sent.push_back({message, *static_cast<std::string*>(lParam), *static_cast<int*>(wParam)});
        } else if (message == kMsgExifRecord) {
            const auto* r = static_cast<ExifRecord*>(wParam);
            // The record sent is the one just appended to the result list.
            EXPECT_EQ(r, &m_reader.m_results.back());
            // The path is copied because r points into the result vector, where a later append may
            // move the records.
            sent.push_back({message, r->path, r->matchState});
            // Starting at 1, the first record brings the counter to 0 and raises the flag; the
            // default -1 counts down to -2 and on, away from 0.
            if (--m_cancelAfter == 0) m_reader.m_cancel = 1;
        }
        return 0;
    }

    std::vector<Sent> sent;

private:
    ExifReader& m_reader;
    int m_cancelAfter;
};

std::vector<std::string> g_messages;
void Show(const char* text) { g_messages.emplace_back(text); }

class SearchTest : public ::testing::Test {
protected:
    SearchTest() : reader(TESSARA_TAG_TABLE) {
        fixture::Tiff t(true);
        t.ifd0 = {t.Text(0x010F, "NIKON"), t.Text(0x0110, "D70")};
        const fixture::Bytes jpeg = t.Jpeg();
        std::ofstream(dir + "/a.jpg", std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()),
                                                              static_cast<std::streamsize>(jpeg.size()));
        // Only the JPEG start and end markers, so this file has no make or model to match.
        std::ofstream(dir + "/b.jpg", std::ios::binary) << "\xFF\xD8\xFF\xD9";
        reader.m_files = {dir + "/a.jpg", dir + "/b.jpg", dir + "/missing.jpg"};
        reader.m_fileCount = 3;
    }
    test::TempDir folder;
    // Initialised from folder, so it must stay declared after it.
    const std::string dir = folder.Path();
    ExifReader reader;
};

}  // namespace

TEST_F(SearchTest, ReportsEveryFileInOrder) {
    Recorder recorder(reader);
    reader.m_target = &recorder;
    reader.m_conditionKind = 1;
    reader.m_conditionText = "nik";
    RunExifSearch(reader);

    const std::string a = dir + "/a.jpg", b = dir + "/b.jpg", m = dir + "/missing.jpg";
    // Percentages are whole numbers rounded down: 1 of 3 gives 33, 2 of 3 gives 66. The missing
    // file still gets its three messages, with match state 0.
    const std::vector<Sent> want{
        {kMsgExifStatus, a, 100}, {kMsgExifRecord, a, 1}, {kMsgExifProgress, a, 33},
        {kMsgExifStatus, b, 100}, {kMsgExifRecord, b, 0}, {kMsgExifProgress, b, 66},
        {kMsgExifStatus, m, 100}, {kMsgExifRecord, m, 0}, {kMsgExifProgress, m, 100},
        {kMsgExifStatus, "", 200},
    };
    ASSERT_EQ(recorder.sent.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(recorder.sent[i].message, want[i].message) << i;
        EXPECT_EQ(recorder.sent[i].text, want[i].text) << i;
        EXPECT_EQ(recorder.sent[i].number, want[i].number) << i;
    }
    ASSERT_EQ(reader.m_results.size(), 3u);
    EXPECT_EQ(reader.m_results[0].make, "NIKON");
    EXPECT_GT(reader.m_results[0].size, 0);
    EXPECT_EQ(reader.m_results[2].size, 0);
    // The search leaves its condition in upper case on the reader, which is how "nik" finds
    // "NIKON".
    EXPECT_EQ(reader.m_conditionText, "NIK");

    // A second search starts from an empty result list; the model "D70" sits
    // inside its entry and is found as text, blanks around the condition aside.
    reader.m_conditionKind = 2;
    reader.m_conditionText = " d70 ";
    RunExifSearch(reader);
    ASSERT_EQ(reader.m_results.size(), 3u);
    EXPECT_EQ(reader.m_results[0].model, "D70");
    EXPECT_EQ(reader.m_results[0].matchState, 1);
}

TEST_F(SearchTest, CancelStopsBeforeTheNextFile) {
    Recorder recorder(reader, 1);
    reader.m_target = &recorder;
    RunExifSearch(reader);
    ASSERT_EQ(reader.m_results.size(), 1u);
    // Three messages for a.jpg and the closing status 200, which is sent after a cancel too.
    ASSERT_EQ(recorder.sent.size(), 4u);
    EXPECT_EQ(recorder.sent.back().message, kMsgExifStatus);
    EXPECT_EQ(recorder.sent.back().number, 200);
}

TEST_F(SearchTest, EmptyFileListShowsTheMessageAndEnds) {
    Recorder recorder(reader);
    reader.m_target = &recorder;
    // m_fileCount stays at 3, so the empty list alone has to bring up the message.
    reader.m_files.clear();
    g_messages.clear();
    RunExifSearch(reader, Show);
    EXPECT_EQ(g_messages, std::vector<std::string>{kExifNoFilesMessage});
    ASSERT_EQ(recorder.sent.size(), 1u);
    EXPECT_EQ(recorder.sent[0].number, 200);
}
