// SPDX-License-Identifier: MIT
// The document: notification order, commands and busy refusals, ".pxd"
// open and save, the worker hand-over, system settings.
#include <QCheckBox>
#include <QRadioButton>
#include <QTreeWidget>
#include <atomic>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

#include "GuiTestSupport.h"
#include "ui/CommandIds.h"
#include "database/PxdFile.h"
#include "settings/SysProSeet.h"

#include <dlfcn.h>
#include <pthread.h>

namespace {
// Drives CTessaraDoc with real files, settings and threads, and checks what reaches its views,
// message boxes and profile. The init slot gives each test function a fresh profile; the test then
// builds its own document and reads what a RecorderView or MessageRecorder collected. A run starts
// with StartWorker; where a test ends it, WorkerFinished is called on the event loop's thread and
// workerEnded is awaited through a QSignalSpy. Some tests use CQtMessageTarget alone, between a
// plain thread and the event loop. The flag here makes the pthread_create below fail on demand.
std::atomic<bool> gRefuseThreads{false};
}  // namespace

// Thread creation as under a process limit, while gRefuseThreads is set.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    // RTLD_NEXT finds the definition that comes after this one in the search order; calling
    // pthread_create by name would end up here again. The static looks it up once.
    static const auto real = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
    // pthread_create hands back its error as the return value and does not use errno. std::thread
    // turns it into a std::system_error.
    if (gRefuseThreads.load()) return EAGAIN;
    return real(thread, attr, start, arg);
}

using namespace tessara;
using test::RecorderView;

namespace {
using Seq = std::vector<std::pair<unsigned, int>>;

// Holds m_pWorker set until released, like a run in progress.
struct FakeRun {
    // Atomic because the test sets it while the worker polls it.
    std::atomic<bool> release{false};
    // The worker reads release through this object, so the object has to live until the run has
    // ended: set release, call WorkerFinished, then wait for workerEnded.
    explicit FakeRun(CTessaraDoc& doc) {
        doc.StartWorker([this] {
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return 1;
        });
    }
};
}  // namespace

// Qt Test runs the private slots in their order of declaration, initTestCase once and init before
// each test. The tests share m_dir, so they use different file names in it.
class DocumentTest : public QObject {
    Q_OBJECT
    QString m_dir;

private slots:
    void initTestCase() { m_dir = test::Home() + "/doc"; QDir().mkpath(m_dir); }
    // Named after the running function and deleted first, so settings written by one test do not
    // reach another.
    void init() { test::FreshProfile(QTest::currentTestFunction()); }

    void constructionReadsSettings() {
        // The section is spelled in three ways in these calls, yet the document finds the values:
        // names are matched without regard to case. They are written before the document exists
        // because its constructor reads them.
        Profile::WriteProfileInt("SETTINGS", "small", 0);
        Profile::WriteProfileInt("settings", "JPEG_RADKAKU", 2);
        Profile::WriteProfileString("Settings", "jpeg_edtnot", "bmp");
        CTessaraDoc doc;
        QCOMPARE(doc.m_shrinkSource, 0);
        // From here the checks mix the written values with defaults; "secondsmall", for one, was
        // not written and yields 1.
        QCOMPARE(doc.m_shrinkCandidate, 1);
        QCOMPARE(doc.m_filterMode, 2);
        QCOMPARE(doc.m_extension, std::string("jpg"));
        QCOMPARE(doc.m_excludedExtension, std::string("bmp"));
        QCOMPARE(doc.m_threshold, 80);
        QCOMPARE(doc.m_sourceViewMode, 4);
        QCOMPARE(doc.m_candidateViewMode, 3);
        QVERIFY(QString::fromStdString(doc.m_deletedImagePath).endsWith("/sys_delete.jpg"));
        // The constructor has to leave a real file behind this path, not just a name.
        QVERIFY(QFileInfo::exists(QString::fromStdString(doc.m_deletedImagePath)));
    }

    void previewLoadsSendTheirSequence() {
        CTessaraDoc doc;
        RecorderView rec;
        doc.AddView(&rec);
        const std::string jpg = test::WriteImage(m_dir + "/a.jpg", "JPEG");
        QCOMPARE(doc.LoadSourcePreview(jpg), 1);
        // Each pair is the message number counted from kWmApp and its code. The old picture is
        // released with 300 before anything else is sent.
        QCOMPARE(rec.received, (Seq{{2, 300}, {1, 0}, {2, 200}, {2, 202}, {2, 201}, {2, 100}}));
        QCOMPARE(doc.m_previewImage.width, 64);
        rec.received.clear();
        QCOMPARE(doc.LoadCandidatePreview(jpg), 1);
        // The same steps as for the source, but on message 10 instead of 2, and {1, 1} in place of
        // {1, 0} tells the two sides apart.
        QCOMPARE(rec.received, (Seq{{10, 300}, {1, 1}, {10, 200}, {10, 202}, {10, 201}, {10, 100}}));

        // A file that does not decode: only the release, no message.
        test::MessageRecorder boxes;
        // Starts with the JPEG start marker and goes on with junk, so it looks like a JPEG file
        // but does not decode. The length is given because the bytes are meant as data, not as
        // text.
        test::WriteFile(m_dir + "/broken.jpg", QByteArray("\xFF\xD8garbage", 9));
        rec.received.clear();
        QCOMPARE(doc.LoadSourcePreview((m_dir + "/broken.jpg").toStdString()), 0);
        QCOMPARE(rec.received, (Seq{{2, 300}}));
        QVERIFY(boxes.texts.isEmpty());
    }

    void jpegOnlyRefusesOtherFiles() {
        Profile::WriteProfileInt("Settings", "jpegOK", 1);
        CTessaraDoc doc;
        RecorderView rec;
        doc.AddView(&rec);
        test::MessageRecorder boxes;
        const std::string png = test::WriteImage(m_dir + "/b.png", "PNG");
        QCOMPARE(doc.LoadCandidatePreview(png), 0);
        QCOMPARE(boxes.texts, QStringList{"このﾌｧｲﾙはJPEGﾌｧｲﾙではありません"});
        // Refused before the release message is sent, so views keep the picture they show.
        QVERIFY(rec.received.empty());
    }

    void commandsAndTheirCodes() {
        CTessaraDoc doc;
        RecorderView rec;
        doc.AddView(&rec);
        struct Case { int id; Seq expected; };
        // The default source mode is 4, so both rows with ID_SOURCE_LARGE + 4 choose the mode
        // already set; the message is sent even so.
        const Case cases[] = {
            {ID_FOLDER_REGISTER, {{7, 100}}},   {ID_FOLDER_REFRESH, {{7, 0}}},  {ID_FAV_DESKTOP, {{7, 101}}},
            {ID_FAV_DOCUMENTS, {{7, 101}}},     {ID_COMPARE_START, {{8, 101}}}, {ID_RESULT_REFRESH, {{1, 100}}},
            {ID_TOOL_EXIF, {{2, 101}}},         {ID_TOOL_ALIKE, {{2, 102}}},    {ID_SOURCE_LARGE + 4, {{8, 4}}},
            {ID_SOURCE_LARGE + 4, {{8, 4}}},    {ID_CAND_LARGE + 1, {{9, 1}}},
        };
        for (const Case& c : cases) {
            rec.received.clear();
            QVERIFY(doc.OnCmdMsg(c.id, nullptr));
            QCOMPARE(rec.received, c.expected);
        }
        QCOMPARE(doc.m_sourceViewMode, 4);
        QCOMPARE(doc.m_candidateViewMode, 1);
        CCmdUI ui;
        // With a CCmdUI the call asks for the state of the command instead of carrying it out.
        // ID_SOURCE_LARGE + 4 is checked because the mode is 4, and the id before it is not.
        QVERIFY(doc.OnCmdMsg(ID_SOURCE_LARGE + 4, &ui));
        QVERIFY(ui.checked);
        CCmdUI other;
        doc.OnCmdMsg(ID_SOURCE_LARGE + 3, &other);
        QVERIFY(!other.checked);
        // Copy, cut and paste have no handler in the document.
        CCmdUI none;
        QVERIFY(!doc.OnCmdMsg(ID_EDIT_COPY, &none));
    }

    void favouriteCommands() {
        CTessaraDoc doc;
        RecorderView rec;
        doc.AddView(&rec);
        CCmdUI ui;
        QVERIFY(!doc.OnCmdMsg(ID_FAV_FIRST, &ui));  // no favourites: normal routing, no handler
        QVERIFY(!doc.OnCmdMsg(ID_FAV_FIRST, nullptr));
        // Each favourite takes one id from ID_FAV_FIRST on, so two entries make + 0 and + 1 valid
        // and leave + 2 without a handler.
        doc.m_favourites = {{"/a/", 0}, {"/b/", 1}};
        QVERIFY(doc.OnCmdMsg(ID_FAV_FIRST + 1, nullptr));
        QCOMPARE(rec.received, (Seq{{7, 101}}));
        QVERIFY(!doc.OnCmdMsg(ID_FAV_FIRST + 2, nullptr));
    }

    void busyRefusals() {
        CTessaraDoc doc;
        RecorderView rec;
        doc.AddView(&rec);
        doc.m_folders = {{"/keep/", 1}};
        doc.m_favourites = {{"/fav/", 0}};
        const std::string saved = (m_dir + "/other.pxd").toStdString();
        // A sound file, so the refusal to open it below can come from the run alone.
        QCOMPARE(SavePxd(saved, {{"/other/", 0}}), kArchiveOk);
        // From here the document counts as busy until release is set and WorkerFinished is called.
        FakeRun run(doc);
        QVERIFY(doc.m_pWorker);

        // The commands count as handled while a run is on, but send nothing, which the empty
        // record shows.
        for (int id : {ID_COMPARE_START, ID_TOOL_EXIF, ID_TOOL_ALIKE, ID_FOLDER_REGISTER}) QVERIFY(doc.OnCmdMsg(id, nullptr));
        QVERIFY(rec.received.empty());
        CCmdUI reg;
        doc.OnCmdMsg(ID_FOLDER_REGISTER, &reg);
        QVERIFY(!reg.enabled);
        // The favourite and desktop commands stay enabled and reach the folder pane.
        CCmdUI fav;
        QVERIFY(doc.OnCmdMsg(ID_FAV_FIRST, &fav));
        QVERIFY(fav.enabled);
        doc.OnCmdMsg(ID_FAV_FIRST, nullptr);
        doc.OnCmdMsg(ID_FAV_DESKTOP, nullptr);
        QCOMPARE(rec.received, (Seq{{7, 101}, {7, 101}}));

        // Both calls must refuse before they touch the folder list; the single "/keep/" entry
        // proves it.
        QVERIFY(!doc.OnNewDocument());
        QVERIFY(!doc.OnOpenDocument(saved));
        QCOMPARE(doc.m_folders.size(), std::size_t(1));
        QCOMPARE(doc.m_folders[0].path, std::string("/keep/"));

        // Lets the worker function return, so that its thread can end.
        run.release = true;
        doc.WorkerFinished();
        QVERIFY(!doc.m_pWorker);
        // The spy is made after WorkerFinished and still catches the signal, so workerEnded comes
        // later, from the event loop. The document is free again as soon as m_pWorker is null.
        QSignalSpy ended(&doc, &CTessaraDoc::workerEnded);
        QVERIFY(ended.wait(2000));
        QVERIFY(doc.OnNewDocument());
        QVERIFY(doc.m_folders.empty());
    }

    void newDocumentResetsTheSourceList() {
        CTessaraDoc doc;
        RecorderView rec;
        doc.AddView(&rec);
        doc.m_folders = {{"/x/", 0}};
        // Marked as changed so that the reset of the flag can be seen below.
        doc.SetModifiedFlag();
        QVERIFY(doc.OnNewDocument());
        QCOMPARE(rec.received, (Seq{{8, 10}}));
        QVERIFY(doc.m_folders.empty());
        QVERIFY(!doc.IsModified());
        QCOMPARE(doc.GetTitle(), QString("新規ﾌｧｲﾙ"));
    }

    void saveAndOpen() {
        CTessaraDoc doc;
        // The second path has 301 bytes, more than a one-byte length can state, so the longer form
        // is covered too. The flag 7 has to come back as 7; unlike the favourites file, this
        // format keeps it.
        doc.m_folders = {{"/写真/", 1}, {std::string(300, 'p') + "/", 7}};
        const std::string path = (m_dir + "/db.pxd").toStdString();
        QVERIFY(doc.OnSaveDocument(path));
        QCOMPARE(doc.GetTitle(), QString("db.pxd"));
        CTessaraDoc other;
        // Differs from the default of 80, so a load that reset or replaced the threshold would
        // show.
        other.m_threshold = 55;
        QVERIFY(other.OnOpenDocument(path));
        QCOMPARE(other.m_folders.size(), std::size_t(2));
        QCOMPARE(other.m_folders[0].path, std::string("/写真/"));
        QCOMPARE(other.m_folders[1].subfolders, 7);
        QCOMPARE(other.m_threshold, 55);  // opening replaces the folder list only

        // A save that fails says so and keeps the name.
        test::MessageRecorder boxes;
        // The parent folders do not exist, so the file cannot be created.
        other.SetPathName((m_dir + "/no/such/dir/x.pxd").toStdString());
        other.SetModifiedFlag();
        QVERIFY(!other.DoSave(false));
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY(boxes.texts[0].contains("x.pxd"));
        // The changes are still unsaved, so the flag must stay set after the failure.
        QVERIFY(other.IsModified());

        // Empty database: four zero bytes.
        CTessaraDoc empty;
        const std::string emptyPath = (m_dir + "/empty.pxd").toStdString();
        QVERIFY(empty.OnSaveDocument(emptyPath));
        QFile f(QString::fromStdString(emptyPath));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file is just the 32-bit count of records, with nothing behind it.
        QCOMPARE(f.readAll(), QByteArray(4, '\0'));
    }

    // Supplies the rows for the slot of the same name without "_data", which runs once for each of
    // them.
    void damagedOrMissingFileKeepsTheFolderList_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("missing");
        // count 2 but one complete record
        QTest::newRow("truncated") << QByteArray("\x02\x00\x00\x00\x02/a\x01\x00\x00\x00", 11) << false;
        // The string announces more bytes than the file still holds, so reading must stop at the
        // end of the file.
        QTest::newRow("short string") << QByteArray("\x01\x00\x00\x00\x09/ab", 8) << false;
        // The bytes are not used here: the flag keeps the test from writing a file.
        QTest::newRow("missing") << QByteArray() << true;
    }
    void damagedOrMissingFileKeepsTheFolderList() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, missing);
        // The row's name is part of the file name, so the missing row cannot find a file left by
        // another one.
        const QString path = m_dir + "/damaged-" + QTest::currentDataTag() + ".pxd";
        if (!missing) test::WriteFile(path, bytes);
        CTessaraDoc doc;
        // The list and the title set here must survive the failed open, so the records have to be
        // read completely before they replace anything.
        doc.m_folders = {{"/before/", 1}};
        doc.SetPathName("/somewhere/old.pxd");
        QString error;
        QVERIFY(!doc.OnOpenDocument(path.toStdString(), &error));
        QVERIFY(error.contains(path));
        QCOMPARE(doc.m_folders.size(), std::size_t(1));
        QCOMPARE(doc.m_folders[0].path, std::string("/before/"));
        QCOMPARE(doc.GetTitle(), QString("old.pxd"));
    }

    void workerMessagesAndHandOver() {
        CTessaraDoc doc;
        QObject receiver;
        std::vector<int> statuses;
        // The handler runs on the receiver's thread, the one of this test, so statuses needs no
        // lock.
        CQtMessageTarget target(&receiver, [&](unsigned message, void*, void* lParam) -> long {
            if (message == kMsgWorkerStatus) {
                // Points at a variable on the worker's stack. It stays valid because Send does not
                // return until the handler has.
                statuses.push_back(*static_cast<int*>(lParam));
                // A status of 200 ends the run here. WorkerFinished is thus called while the
                // worker still waits inside its Send.
                if (statuses.back() >= 200) doc.WorkerFinished();
            }
            return 0;
        });
        doc.StartWorker([&] {
            for (int s : {100, 102, 200}) {
                int status = s;
                std::string text;
                target.Send(kMsgWorkerStatus, &text, &status);
            }
            return 1;
        });
        // No event loop has run yet, so the handler cannot have called WorkerFinished, however
        // fast the worker is. For the same reason the spy below is in time.
        QVERIFY(doc.m_pWorker);
        QSignalSpy ended(&doc, &CTessaraDoc::workerEnded);
        QVERIFY(ended.wait(5000));
        QVERIFY(!doc.m_pWorker);
        QCOMPARE(statuses, (std::vector<int>{100, 102, 200}));
    }

    // The receiver of the final message opens a message box (a nested loop)
    // while the worker is still inside that send: nothing may join it then.
    void finalMessageWithANestedLoop() {
        test::Watchdog watchdog("final message with a nested loop");
        CTessaraDoc doc;
        QObject receiver;
        bool boxClosed = false;
        CQtMessageTarget target(&receiver, [&](unsigned, void*, void*) -> long {
            doc.WorkerFinished();
            // For 200 ms this loop handles whatever WorkerFinished has queued, while the worker
            // waits for this very handler to return. A join made in here would wait for a thread
            // that waits for the joining one.
            test::NestedLoop(200);
            boxClosed = true;
            return 0;
        });
        doc.StartWorker([&] {
            int status = 200;
            std::string text;
            target.Send(kMsgWorkerStatus, &text, &status);
            return 1;
        });
        QSignalSpy ended(&doc, &CTessaraDoc::workerEnded);
        QVERIFY(ended.wait(5000));
        QVERIFY(boxClosed);
        QVERIFY(!doc.m_pWorker);
    }

    // Posts from a worker reach the handler in order, laid out as sends and
    // from copies taken at the post; a send made while they are being handled
    // is handled after all of them.
    void postsKeepTheirOrderAndValues() {
        test::Watchdog watchdog("posted messages");
        QObject receiver;
        // Not locked: the handler fills it on this thread, and the worker does not touch it.
        std::vector<std::pair<int, std::string>> seen;
        std::atomic<bool> sending{false};
        std::atomic<int> handled{0};
        CQtMessageTarget target(&receiver, [&](unsigned message, void* w, void* l) -> long {
            ++handled;
            // The two messages carry number and text in opposite places. Status numbers are stored
            // negated so that the kind can be told later: post 3 is a progress message and gives
            // {3, "3"}, post 4 a status and gives {-4, "4"}.
            if (message == kMsgWorkerProgress) seen.emplace_back(*static_cast<int*>(w), *static_cast<std::string*>(l));
            else seen.emplace_back(-*static_cast<int*>(l), *static_cast<std::string*>(w));
            // The first batch is still being handled when the send comes.
            if (seen.size() == 1)
                while (!sending) std::this_thread::yield();
            // Not zero, so the test can tell that the send has been answered.
            return 7;
        });
        // Has to fit the room of kMaxQueued: the first handler call waits until all posts are
        // made, so a poster that had to wait for room would stop both sides.
        const int posts = 1000;
        std::atomic<long> result{0};
        std::thread worker([&] {
            std::string text;
            // Goes alone. The worker then waits until its handler has started, so the other posts
            // arrive while that call is still running.
            target.Post(kMsgWorkerStatus, "0", 0);
            // Queued behind the batch of the first one.
            while (handled == 0) std::this_thread::yield();
            for (int i = 1; i < posts; ++i) {
                // The same string is overwritten for each post, so a target that kept a reference
                // would deliver wrong texts.
                text = std::to_string(i);
                target.Post(i % 2 ? kMsgWorkerProgress : kMsgWorkerStatus, text, i);
            }
            text = "end";
            int status = 200;
            // Set before the send: the handler holds on until it sees this, and Send returns only
            // after the handler has run. In the other order both would wait for ever.
            sending = true;
            result = target.Send(kMsgWorkerStatus, &text, &status);
        });
        // Runs the event loop while it waits, which is what delivers the messages. Joining the
        // worker first would block that loop.
        QTRY_VERIFY_WITH_TIMEOUT(result.load() != 0, 10000);
        worker.join();
        QCOMPARE(result.load(), 7L);
        QCOMPARE(seen.size(), std::size_t(posts) + 1);
        for (int i = 0; i < posts; ++i) {
            const std::pair<int, std::string> expected{i % 2 ? i : -i, std::to_string(i)};
            if (seen[std::size_t(i)] != expected) QFAIL(qPrintable(QString("post %1 out of place").arg(i)));
        }
        // The send comes last, after the 1000 posts, as a status of 200 stored with its sign
        // turned.
        QCOMPARE(seen.back(), (std::pair<int, std::string>{-200, "end"}));
    }

    // A cancel from the handler drops what is queued behind it; a flush
    // returns once the queue is handled; a closed target drops its queue and
    // releases a poster waiting for room.
    void droppedAndClosedQueues() {
        test::Watchdog watchdog("dropped queues");
        QObject receiver;
        std::vector<int> seen;
        // The handler needs the target it is being built into, so it goes through this pointer,
        // filled in before the first post.
        CQtMessageTarget* self = nullptr;
        CQtMessageTarget target(&receiver, [&](unsigned, void*, void* l) -> long {
            seen.push_back(*static_cast<int*>(l));
            // Runs inside the handling of 1, while 2, 3 and 4 are still queued.
            if (seen.back() == 1) self->DropQueued();
            return 0;
        });
        self = &target;
        std::thread worker([&] {
            for (int i = 0; i < 5; ++i) target.Post(kMsgWorkerStatus, "", i);
        });
        worker.join();  // all five queued before any is handled
        std::atomic<bool> flushed{false};
        std::thread flusher([&] {
            target.Flush();
            flushed = true;
        });
        // Gives the flusher time to enter Flush. This thread runs no event loop meanwhile, so the
        // five posts stay queued.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        QVERIFY(!flushed.load());  // nothing handled yet
        // The loop run by this check handles the queue. The thread is joined only after that,
        // since Flush depends on this loop.
        QTRY_VERIFY(flushed.load());
        flusher.join();
        // 0 and 1 were handled and the rest dropped. Flush came back all the same, so dropped
        // entries do not keep it waiting.
        QCOMPARE(seen, (std::vector<int>{0, 1}));
        // Dropping the queue does not close the target: a post made afterwards still arrives.
        std::thread later([&] { target.Post(kMsgWorkerStatus, "", 9); });
        later.join();
        QTRY_COMPARE(seen, (std::vector<int>{0, 1, 9}));

        std::atomic<bool> over{false};
        std::thread full([&] {
            // Note the <=: one post more than the queue holds, so the last one finds no room.
            for (std::size_t i = 0; i <= CQtMessageTarget::kMaxQueued; ++i) target.Post(kMsgWorkerStatus, "", 5);
            over = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // no event loop: the poster waits for room
        QVERIFY(!over.load());
        target.Close();
        // Can return because Close woke the waiting poster.
        full.join();
        // Gives a leftover event the chance to run the handler; a 5 in the list would show that
        // the queue was not dropped.
        QCoreApplication::processEvents();
        QCOMPARE(seen, (std::vector<int>{0, 1, 9}));
    }

    // A closed target releases a send waiting for it and refuses later ones;
    // the handler does not run for them.
    void closedTargetReleasesTheSender() {
        test::Watchdog watchdog("closed target");
        QObject receiver;
        int handled = 0;
        // Returns at least 1, so a result of 0 means that the handler did not run.
        CQtMessageTarget target(&receiver, [&](unsigned, void*, void*) -> long { return ++handled; });
        std::atomic<bool> posted{false};
        std::vector<long> results;
        std::thread worker([&] {
            posted = true;
            results.push_back(target.Send(kMsgWorkerStatus, nullptr, nullptr));  // never handled: no event loop
            results.push_back(target.Send(kMsgWorkerStatus, nullptr, nullptr));
        });
        while (!posted) std::this_thread::yield();
        // The flag is set just before the call, so the pause lets the worker get into Send before
        // the target is closed.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        target.Close();
        worker.join();
        // The first send was waiting when the target closed, the second came afterwards; both give
        // 0.
        QCOMPARE(results, (std::vector<long>{0, 0}));
        // Any event still queued for the receiver runs now and must not reach the handler.
        QCoreApplication::processEvents();
        QCOMPARE(handled, 0);
    }

    // A run that throws (its store could not be allocated) is shown and
    // ended through its final message, or at least no longer counts as busy.
    // No thread for the run: the run ends at once through its final message.
    void aRunWithoutAThreadIsShownAndEnded() {
        test::MessageRecorder boxes;
        CTessaraDoc doc;
        int ends = 0;
        bool ran = false;
        // Set just around StartWorker because the refusal meets each thread created in the
        // process, not only the document's.
        gRefuseThreads = true;
        // The comma operator sets ran and then returns 1. The second function is the run's end
        // callback.
        doc.StartWorker([&ran] { return ran = true, 1; }, [&] { ++ends; });
        gRefuseThreads = false;
        // Checked without running the event loop, so the callback was called before StartWorker
        // returned.
        QCOMPARE(ends, 1);
        QVERIFY(!ran);
        QVERIFY(!doc.m_pWorker);
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY(boxes.texts[0].startsWith("予期しないエラーのため、検索を中止しました。"));
    }

    void aFailingRunIsShownAndEnded() {
        test::MessageRecorder boxes;
        CTessaraDoc doc;
        // Atomic because the callback may run on the worker's thread.
        std::atomic<int> ends{0};
        // An exception that left the thread function would end the process, so the document has to
        // catch it there.
        doc.StartWorker([]() -> int { throw std::bad_alloc(); }, [&] {
            ++ends;
            // Queued so that WorkerFinished runs on the document's thread, whichever thread calls
            // the callback.
            QMetaObject::invokeMethod(&doc, [&doc] { doc.WorkerFinished(); }, Qt::QueuedConnection);
        });
        QSignalSpy ended(&doc, &CTessaraDoc::workerEnded);
        QVERIFY(ended.wait(5000));
        QCOMPARE(ends.load(), 1);
        QVERIFY(!doc.m_pWorker);
        // A failed allocation has a text of its own; the last case below covers other exceptions.
        QCOMPARE(boxes.texts, QStringList{"メモリが足りないため、検索を中止しました。"});

        // A run that caught its own failed allocation returns; the box is shown all the same.
        boxes.texts.clear();
        doc.StartWorker([&doc]() -> int {
            // Stands for a run that recorded the failure in the engine itself and returned
            // normally, without an exception to catch.
            doc.m_engine.m_failure = kRunOutOfMemory;
            QMetaObject::invokeMethod(&doc, [&doc] { doc.WorkerFinished(); }, Qt::QueuedConnection);
            return 0;
        });
        QVERIFY(ended.wait(5000));
        // Retried because the box may come after workerEnded.
        QTRY_COMPARE(boxes.texts, QStringList{"メモリが足りないため、検索を中止しました。"});
        // The next run starts without the old failure.
        boxes.texts.clear();
        doc.StartWorker([&doc]() -> int {
            QMetaObject::invokeMethod(&doc, [&doc] { doc.WorkerFinished(); }, Qt::QueuedConnection);
            return 1;
        });
        QVERIFY(ended.wait(5000));
        // Lets a late box appear before the check that there is none.
        QCoreApplication::processEvents();
        QVERIFY(boxes.texts.isEmpty());

        boxes.texts.clear();
        // No end callback and no call of WorkerFinished: the document has to end this run by
        // itself, or it would stay busy.
        doc.StartWorker([]() -> int { throw std::length_error("vector"); });
        QVERIFY(ended.wait(5000));
        QVERIFY(!doc.m_pWorker);
        QCOMPARE(boxes.texts.size(), 1);
        // The exception's own text stands on the last line of the box.
        QVERIFY(boxes.texts[0].endsWith("\nvector"));
    }

    void workerShare() {
        // Start at -1, which no case expects, so an output that is not written shows up.
        int threads = -1, nice = -1;
        CTessaraDoc::WorkerShare(0, threads, nice);
        QCOMPARE(threads, 0);
        QCOMPARE(nice, 0);
        CTessaraDoc::WorkerShare(2, threads, nice);
        // The number depends on the machine, so the test sets just the lower limit: a run needs at
        // least one thread, even with a single core.
        QVERIFY(threads >= 1);
        QCOMPARE(nice, 10);
        CTessaraDoc::WorkerShare(1, threads, nice);
        QVERIFY(threads >= 1);
        QCOMPARE(nice, 0);
    }

    void systemSettings() {
        CTessaraDoc doc;
        RecorderView rec;
        doc.AddView(&rec);

        // Cancel: nothing written, nothing sent.
        CSysProSeet::s_execHook = [](CSysProSeet& s) {
            // Changed before the cancel, so there is something to throw away.
            s.Page()->m_checkShrinkSource->setChecked(false);
            // The result of the hook stands for the button: false for Cancel, true for OK.
            return false;
        };
        doc.OnSystemSettings();
        QVERIFY(!Profile::HasProfileValue("Settings", "cpu"));
        QCOMPARE(doc.m_shrinkSource, 1);
        QVERIFY(rec.received.empty());

        // OK without changes: all four values and USECPU, no notification.
        Profile::WriteProfileInt("Settings", "mmx", 2);  // shows unchecked, written back as 0
        // Starts with the opposite of the expected value, so a hook that did not run fails the
        // check.
        bool mmxShown = true;
        CSysProSeet::s_execHook = [&](CSysProSeet& s) {
            mmxShown = s.Page()->m_checkMmx->isChecked();
            return true;
        };
        doc.OnSystemSettings();
        QVERIFY(!mmxShown);
        // The key was absent before, so OK stores the default that the page showed.
        QCOMPARE(Profile::GetProfileInt("Settings", "cpu", -1), 1);
        QCOMPARE(Profile::GetProfileInt("Settings", "small", -1), 1);
        QCOMPARE(Profile::GetProfileInt("Settings", "secondsmall", -1), 1);
        QCOMPARE(Profile::GetProfileInt("Settings", "mmx", -1), 0);
        // The machine-wide value differs from the "cpu" setting: 0 for cpu 1 here, 4 for cpu 2
        // below.
        QCOMPARE(Profile::GetMachineUseCpu(-1), 0);
        QVERIFY(rec.received.empty());

        // Only the candidate setting changes: only its three notifications.
        CSysProSeet::s_execHook = [](CSysProSeet& s) {
            s.Page()->m_checkShrinkCandidate->setChecked(false);
            s.Page()->m_checkMmx->setChecked(true);
            s.Page()->m_radioCpu[2]->setChecked(true);
            return true;
        };
        doc.OnSystemSettings();
        // The source side on message 2 stays silent, and the changed mmx and cpu settings send
        // nothing.
        QCOMPARE(rec.received, (Seq{{10, 202}, {10, 300}, {10, 201}}));
        QCOMPARE(doc.m_shrinkCandidate, 0);
        QCOMPARE(Profile::GetProfileInt("Settings", "secondsmall", -1), 0);
        QCOMPARE(Profile::GetProfileInt("Settings", "cpu", -1), 2);
        QCOMPARE(Profile::GetMachineUseCpu(-1), 4);
        // The hook is static and outlives the test, so it is taken out before another test opens
        // the settings.
        CSysProSeet::s_execHook = nullptr;
    }

    // The signature cache: off until its box is checked; then the runs use
    // the user's cache folder.
    void signatureCacheSetting() {
        CTessaraDoc doc;
        // Makes one complete run and returns the cache folder it was given. The run must have
        // ended before the next one starts, hence the wait.
        auto run = [&doc] {
            doc.StartWorker([] { return 1; });
            // Read right after the start, since StartWorker hands the setting over to the engine.
            const std::string folder = doc.m_engine.m_cacheFolder;
            doc.WorkerFinished();
            QSignalSpy ended(&doc, &CTessaraDoc::workerEnded);
            ended.wait(5000);
            return folder;
        };
        QCOMPARE(run(), std::string());
        // Starts true, so the false expected below must come from the page.
        bool shown = true;
        QString text;
        CSysProSeet::s_execHook = [&](CSysProSeet& s) {
            shown = s.Page()->m_checkCache->isChecked();
            text = s.Page()->m_checkCache->text();
            s.Page()->m_checkCache->setChecked(true);
            return true;
        };
        doc.OnSystemSettings();
        QVERIFY(!shown);
        QCOMPARE(text, QString("画像の特徴を保存して次の比較を速くする"));
        QCOMPARE(Profile::GetProfileInt("Settings", "featurecache", -1), 1);
        // Follows from XDG_CACHE_HOME, which PrepareEnvironment points into the temporary home.
        QCOMPARE(run(), (test::Home() + "/cache/tessara").toStdString());
        CSysProSeet::s_execHook = [&](CSysProSeet& s) {
            shown = s.Page()->m_checkCache->isChecked();
            s.Page()->m_checkCache->setChecked(false);
            return true;
        };
        doc.OnSystemSettings();
        // Was false before, so true shows that the page reads the stored setting back.
        QVERIFY(shown);
        QCOMPARE(Profile::GetProfileInt("Settings", "featurecache", -1), 0);
        QCOMPARE(run(), std::string());
        CSysProSeet::s_execHook = nullptr;
    }

    // Without a profile: the defaults of the mirrors, and a run takes the
    // normal share of the machine; with cpu 2 the low one.
    void settingsDefaultsAndTheShareOfARun() {
        CTessaraDoc doc;
        QCOMPARE(doc.m_filterMode, 0);
        QCOMPARE(doc.m_extension, std::string("jpg"));
        QCOMPARE(doc.m_excludedExtension, std::string("txt"));
        QCOMPARE(doc.m_shapeCheck, 0);
        auto share = [&doc] {
            doc.StartWorker([] { return 1; });
            // Copied after the start, when the engine has received its share.
            const std::pair<int, int> taken{doc.m_engine.m_threads, doc.m_engine.m_niceness};
            doc.WorkerFinished();
            QSignalSpy ended(&doc, &CTessaraDoc::workerEnded);
            ended.wait(5000);
            return taken;
        };
        std::pair<int, int> expected;
        // Setting 1 is what a missing "cpu" counts as.
        CTessaraDoc::WorkerShare(1, expected.first, expected.second);
        QCOMPARE(share(), expected);
        // Changed while the document exists: the share is taken at the start of a run, not fixed
        // in the constructor.
        Profile::WriteProfileInt("Settings", "cpu", 2);
        CTessaraDoc::WorkerShare(2, expected.first, expected.second);
        QCOMPARE(share(), expected);
    }

    void infoList() {
        CTessaraDoc doc;
        // Width and height differ, so swapping them would show in the size row.
        const std::string jpg = test::WriteImage(m_dir + "/info.jpg", "JPEG", 40, 30);
        QVERIFY(doc.LoadSourcePreview(jpg));
        const int status = doc.LoadImageInfo(jpg);
        QTreeWidget list;
        list.setColumnCount(2);
        doc.FillInfoList(&list, doc.m_imageInfo, status);
        // The file's own rows are numbers 0 to 6, with the "---" row last. Exif rows follow from 7
        // on, which the tests below rely on.
        QCOMPARE(list.topLevelItemCount(), 7);
        QCOMPARE(list.topLevelItem(0)->text(1), QString("info.jpg"));
        QCOMPARE(list.topLevelItem(1)->text(1), m_dir + "/");
        QCOMPARE(list.topLevelItem(2)->text(1), QString::number(QFileInfo(m_dir + "/info.jpg").size()) + "ﾊﾞｲﾄ");
        QCOMPARE(list.topLevelItem(5)->text(1), QString("40×30"));
        QCOMPARE(list.topLevelItem(6)->text(0), QString("---"));
        // A file that cannot be opened leaves the information as it was.
        QCOMPARE(doc.LoadImageInfo("/no/such/file.jpg"), 0);
        QCOMPARE(doc.m_imageInfo.name, std::string("info.jpg"));
        // So does a FIFO chosen as a file, without waiting for a writer.
        const std::string fifo = (m_dir + "/info.fifo").toStdString();
        QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
        // On its own thread, so that a blocking open shows as a timeout here. The explicit policy
        // matters: a deferred call would start only at get().
        auto info = std::async(std::launch::async, [&] { return doc.LoadImageInfo(fifo); });
        if (info.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // A writer frees the open that waits for one. Without it the future's destructor,
            // which waits for its thread, would hang once QFAIL returns.
            const int writer = ::open(fifo.c_str(), O_WRONLY);  // let the blocked open return
            ::close(writer);
            QFAIL("blocked on a FIFO");
        }
        QCOMPARE(info.get(), 0);
        QCOMPARE(doc.m_imageInfo.name, std::string("info.jpg"));
    }

    // The cache's trouble is told once, after the run that met it.
    void cacheWarningAfterTheRun() {
        const QString dir = QStringLiteral(TESSARA_TESTDATA_DIR) + "/exif-samples";
        if (!QFileInfo(dir).isDir()) QSKIP("testdata not present");
        test::MessageRecorder boxes;
        Profile::WriteProfileInt("Settings", "featurecache", 1);
        const QString db = test::Home() + "/cache/tessara/signatures.db";
        QDir().mkpath(test::Home() + "/cache/tessara");
        // The other two are SQLite's companion files; left behind, they would belong to a database
        // that no longer exists.
        for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(db + suffix);
        CTessaraDoc doc;
        for (const QFileInfo& fi : QDir(dir).entryInfoList({"*.jpg"}, QDir::Files))
            if (doc.m_engine.m_inputFiles.size() < 3) doc.m_engine.m_inputFiles.push_back(fi.filePath().toStdString());
        QSignalSpy ended(&doc, &CTessaraDoc::workerEnded);
        auto run = [&] {
            boxes.texts.clear();
            doc.StartWorker([&doc] {
                const int result = doc.m_engine.RunComparison();
                // Queued to the document's thread, where it can end the run once the comparison
                // has returned.
                QMetaObject::invokeMethod(&doc, [&doc] { doc.WorkerFinished(); }, Qt::QueuedConnection);
                return result;
            });
            QVERIFY(ended.wait(10000));
            // Keeps the event loop going a little after the end of the run, so a box shown late is
            // still counted.
            QTest::qWait(50);
        };
        run();  // a new cache: nothing to tell
        QCOMPARE(boxes.texts, QStringList());
        QFile file(db);
        // Replaces the whole content, header included, so the file is no longer a database.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(20000, '\x5a'));
        // Closed before the next run, so the buffered bytes are in the file when the cache opens
        // it.
        file.close();
        run();
        QCOMPARE(boxes.texts, QStringList{"画像の特徴の保存ﾌｧｲﾙが壊れていたため、作り直しました。\n" + db});
        run();  // made anew: nothing more
        QCOMPARE(boxes.texts, QStringList());
        Profile::WriteProfileInt("Settings", "featurecache", 0);
    }

    void exifItemsFromTestdata() {
        const QString dir = QStringLiteral(TESSARA_TESTDATA_DIR) + "/exif-samples";
        if (!QFileInfo(dir).isDir()) QSKIP("testdata not present");
        QString withExif;
        for (const QFileInfo& fi : QDir(dir).entryInfoList({"*.jpg", "*.JPG"}, QDir::Files)) {
            CTessaraDoc probe;
            // The first sample that reports Exif is enough; one that has none is passed over.
            if (probe.LoadImageInfo(fi.filePath().toStdString()) == kExifFound) {
                withExif = fi.filePath();
                break;
            }
        }
        if (withExif.isEmpty()) QSKIP("no sample with Exif data");
        CTessaraDoc doc;
        const int status = doc.LoadImageInfo(withExif.toStdString());
        QTreeWidget list;
        list.setColumnCount(2);
        doc.FillInfoList(&list, doc.m_imageInfo, status);
        QVERIFY(list.topLevelItemCount() > 7);
        // An Exif row without a value is not allowed: such a tag has to be left out of the list.
        for (int i = 7; i < list.topLevelItemCount(); ++i) QVERIFY(!list.topLevelItem(i)->text(1).isEmpty());

        // ISO speed shows as a number, not as the table's hexadecimal digits.
        const QString canon = dir + "/Canon_40D.jpg";
        // A plain return, not a skip, because the checks above have already passed.
        if (!QFileInfo(canon).isFile()) return;
        CTessaraDoc doc2;
        doc2.FillInfoList(&list, doc2.m_imageInfo, doc2.LoadImageInfo(canon.toStdString()));
        // F7.1, 1/160 s, the maker as written and flash 9 (fired).
        const std::pair<QString, QString> rows[] = {{QStringLiteral("ISO感度"), "100"},
                                                    {QStringLiteral("F値"), "F7.1"},
                                                    {QStringLiteral("露出時間"), "1/160"},
                                                    {QStringLiteral("ﾒｰｶｰ"), "Canon"},
                                                    {QStringLiteral("ﾌﾗｯｼｭ"), QStringLiteral("発光")}};
        for (const auto& [label, text] : rows) {
            const auto items = list.findItems(label, Qt::MatchExactly, 0);
            // The list still held the first sample's rows, so exactly one match also shows that
            // filling replaces them.
            QCOMPARE(items.size(), 1);
            QCOMPARE(items.front()->text(1), text);
        }
    }

    // The Exif rows come only with a status that found Exif; after a file
    // with Exif, one without shows only the file's own rows.
    void infoListExifRowsOnlyWithExif() {
        const QString canon = QStringLiteral(TESSARA_TESTDATA_DIR) + "/exif-samples/Canon_40D.jpg";
        if (!QFileInfo(canon).isFile()) QSKIP("testdata not present");
        CTessaraDoc doc;
        QTreeWidget list;
        list.setColumnCount(2);
        QCOMPARE(doc.LoadImageInfo(canon.toStdString()), kExifFound);
        doc.FillInfoList(&list, doc.m_imageInfo, kExifFound);
        QVERIFY(list.topLevelItemCount() > 7);
        // The information still holds the Exif values; the status alone decides whether their rows
        // appear.
        doc.FillInfoList(&list, doc.m_imageInfo, 0);
        // Falls back from more than 7, so the earlier rows are cleared.
        QCOMPARE(list.topLevelItemCount(), 7);
        const std::string plain = test::WriteImage(m_dir + "/plain.jpg", "JPEG", 8, 8);
        doc.FillInfoList(&list, doc.m_imageInfo, doc.LoadImageInfo(plain));
        QCOMPARE(list.topLevelItemCount(), 7);
        QCOMPARE(list.topLevelItem(0)->text(1), QString("plain.jpg"));
    }
};

// The macro's main sets up the temporary home before it creates QApplication, which reads the
// environment. The moc file is included below because the class with Q_OBJECT is defined in a
// source file, not a header.
TESSARA_GUI_TEST_MAIN(DocumentTest)
#include "document_test.moc"
