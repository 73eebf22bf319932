// SPDX-License-Identifier: MIT
// The command that moves the duplicates of every group to the trash: the
// counts it asks with, the keep policy, Cancel, the moves and their rows, a
// file changed since the run, and the journal the command-line restore reads.
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProcess>

#include <sys/stat.h>
#include <utime.h>

#include "GuiTestSupport.h"
#include "ui/CommandIds.h"
#include "app/MainFrame.h"
#include "panes/GroupTrash.h"
#include "panes/NameView.h"
#include "panes/PreviewViews.h"
#include "panes/ResultView.h"
#include "shell/TrashJournal.h"

using namespace tessara;

namespace {

QImage Pattern(int kind, int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    std::uint32_t seed = 2654435761u * static_cast<std::uint32_t>(kind + 1);
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>(seed >> 8);
    };
    QPainter p(&img);
    // Every draw takes its numbers in a set order (the order in which a
    // call's arguments are worked out is the compiler's choice).
    const int value = next() % 120, saturation = next() % 100, hue = next() % 360;
    p.fillRect(img.rect(), QColor::fromHsv(hue, 120 + saturation, 90 + value));
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 30; ++i) {
        const int v = next() % 216, s = next() % 256, hh = next() % 360;
        p.setBrush(QColor::fromHsv(hh, s, 40 + v));
        const int rw = w / 8 + next() % (w / 3), rh = h / 8 + next() % (h / 3);
        const int y = next() % h, x = next() % w;
        p.drawEllipse(x - rw / 2, y - rh / 2, rw, rh);
    }
    return img;
}

void SetMtime(const QString& path, long seconds) {
    const struct utimbuf times{seconds, seconds};
    ::utime(path.toLocal8Bit().constData(), &times);
}

// A document with its four panes but no frame window. The members are destroyed only after the
// destructor body has run, so the wait there still has a whole document and all its views.
struct Panes {
    CTessaraDoc doc;
    CNameView names;
    CTessaraView sourcePreview;
    CResultView candidates;
    CSecondView candidatePreview;
    QString status[5];

    Panes() {
        for (CDocView* v : {static_cast<CDocView*>(&names), static_cast<CDocView*>(&sourcePreview),
                            static_cast<CDocView*>(&candidates), static_cast<CDocView*>(&candidatePreview)})
            doc.AddView(v);
        // The sink holds this and writes without a range check: a Panes object must stay where it
        // was built, and part must lie in 0 to 4.
        doc.m_statusSink = [this](int part, const QString& text) { status[part] = text; };
        doc.UpdateAllViewsInitial();
    }
    // Cancelling alone is not enough: the wait runs the event loop until the worker pointer is
    // null, for at most 10 seconds, so that the members do not go while a run still uses them.
    ~Panes() {
        doc.CancelWork();
        QTRY_VERIFY_WITH_TIMEOUT(!doc.m_pWorker, 10000);
    }
    // Starts a run over one folder and handles events until the worker is gone. Returns false if
    // it is still there after 20 seconds, so callers check the result before they look at rows.
    bool Run(const QString& folder) {
        doc.m_folders = {CSearchFolder{folder.toStdString(), 0}};
        doc.NotifySourceList("", 101);
        QElapsedTimer t;
        t.start();
        while (doc.m_pWorker && t.elapsed() < 20000) QTest::qWait(5);
        // One more turn of the event loop, for events still queued when the pointer became null.
        QTest::qWait(5);
        return !doc.m_pWorker;
    }
    // name -> deleted mark of the source list's rows.
    QMap<QString, bool> SourceMarks() const {
        QMap<QString, bool> out;
        // Keyed by the bare file name, so a run must not list the same name from two folders. The
        // map sorts its keys, which makes comparisons independent of the row order.
        for (const ImageListRow& r : names.Model()->Rows()) out[r.path.section('/', -1)] = r.deleted;
        return out;
    }
};

// Answers the question: records its counts, picks a policy, then OK or Cancel.
struct Answer {
    QStringList counts;
    int policy = -1;  // the combo box entry; -1 leaves the default
    bool verify = true;  // the structural check, on by default
    int result = QDialog::Accepted;
    // The hook reads the members each time the question comes up, so a test can change policy,
    // verify or result between two commands.
    Answer() {
        SetGroupTrashHook([this](CDlgGroupTrash& d) {
            auto* box = d.findChild<QComboBox*>(QStringLiteral("keepPolicy"));
            if (policy >= 0) box->setCurrentIndex(policy);
            auto* check = d.findChild<QCheckBox*>(QStringLiteral("verify"));
            // Adds an entry only when the box starts unchecked, so a changed default makes the
            // comparisons of counts fail.
            if (!check->isChecked()) counts << "check off";
            // Set before the wait below, because the counts depend on it: at threshold 100 it
            // decides between 3 duplicates and 1.
            check->setChecked(verify);
            // The counts come from a thread, OK with them.
            counts << (QTest::qWaitFor([&d] { return d.PlanReady(); }, 10000) ? d.CountText() : QString("no counts"));
            return result;
        });
    }
    // The hook points into this object and must not outlive it.
    ~Answer() { SetGroupTrashHook(nullptr); }
};

QStringList Files(const QString& dir) { return QDir(dir).entryList(QDir::Files, QDir::Name); }

}  // namespace

class TrashGroupsTest : public QObject {
    Q_OBJECT
    QString m_dir;  // a1 = a2 (copies), a3 a coarser copy; b1 and b2 a scaled pair; c alone

    // A fresh copy of the pictures, b2 the newer of its pair.
    QString Copy(const QString& name) {
        const QString dir = test::Home() + "/" + name;
        // QFile::copy does not overwrite, so files left from an earlier run would otherwise stay
        // in place.
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        for (const QString& f : Files(m_dir)) QFile::copy(m_dir + "/" + f, dir + "/" + f);
        // Equal times for all, then a later one for b2: the newest policy has a clear winner in
        // the b pair and a tie among a1, a2 and a3.
        for (const QString& f : Files(dir)) SetMtime(dir + "/" + f, 1600000000);
        SetMtime(dir + "/b2.jpg", 1700000000);
        return dir;
    }

private slots:
    void initTestCase() {
        m_dir = test::Home() + "/pictures";
        QDir().mkpath(m_dir);
        QVERIFY(Pattern(0, 320, 240).save(m_dir + "/a1.jpg", "JPG", 92));
        // Same pattern and same quality as a1, hence the same bytes; a3 differs only in its
        // quality.
        QVERIFY(Pattern(0, 320, 240).save(m_dir + "/a2.jpg", "JPG", 92));
        QVERIFY(Pattern(0, 320, 240).save(m_dir + "/a3.jpg", "JPG", 75));
        QVERIFY(Pattern(1, 400, 200).save(m_dir + "/b1.jpg", "JPG", 92));
        QVERIFY(Pattern(1, 400, 200).scaled(300, 150).save(m_dir + "/b2.jpg", "JPG", 92));
        QVERIFY(Pattern(2, 256, 256).save(m_dir + "/c.jpg", "JPG", 92));
    }
    void init() {
        test::FreshProfile(QTest::currentTestFunction());
        // The journal and the trash must start empty, because a test counts the recorded actions
        // and compares the trashed names exactly.
        QDir(test::Home() + "/state").removeRecursively();
        QDir(test::Home() + "/data/Trash").removeRecursively();
    }

    void cancelMovesNothing() {
        const QString dir = Copy("cancel");
        Panes p;
        CCmdUI ui;
        // With a CCmdUI the call asks for the command's state; with nullptr, as below, it runs the
        // command.
        QVERIFY(p.candidates.OnCmdMsg(ID_GROUPS_TRASH, &ui));
        QVERIFY(!ui.enabled);  // no run yet
        QVERIFY(p.Run(dir));
        QVERIFY(p.candidates.OnCmdMsg(ID_GROUPS_TRASH, &ui));
        QVERIFY(ui.enabled);
        Answer answer;
        answer.result = QDialog::Rejected;
        // The groups at the window's threshold. At 100 the rate alone takes
        // only the byte copies; the structural check adds the other copies.
        const struct {
            int threshold;
            bool verify;
        } runs[] = {{80, true}, {100, true}, {100, false}};
        for (const auto& run : runs) {
            p.doc.m_threshold = run.threshold;
            answer.verify = run.verify;
            QVERIFY(p.candidates.OnCmdMsg(ID_GROUPS_TRASH, nullptr));
        }
        // The groups are a1, a2, a3 and b1, b2: five files, of which one per group stays, so three
        // go. The last run finds only a1 and a2, so one goes.
        const QString all = "2 ｸﾞﾙｰﾌﾟ (5 ﾌｧｲﾙ) の重複 3 ﾌｧｲﾙをｺﾞﾐ箱に移します。よろしいですか？";
        QCOMPARE(answer.counts, (QStringList{all, all, "1 ｸﾞﾙｰﾌﾟ (2 ﾌｧｲﾙ) の重複 1 ﾌｧｲﾙをｺﾞﾐ箱に移します。よろしいですか？"}));
        QCOMPARE(Files(dir), Files(m_dir));
        QVERIFY(!QFile::exists(TrashJournal::DefaultPath().c_str()));
        for (bool deleted : p.SourceMarks()) QVERIFY(!deleted);
    }

    void okMovesTheDuplicatesOfThePolicy() {
        const QString dir = Copy("ok");
        Panes p;
        QVERIFY(p.Run(dir));
        // The candidates of a1, with a2 shown: its preview goes when a2 is moved.
        p.names.SelectRows({0});
        const int a2 = 0;
        QCOMPARE(p.candidates.Model()->Row(a2).path, dir + "/a2.jpg");
        p.candidates.SelectRows({a2});
        QCOMPARE(p.doc.m_candidatePath, (dir + "/a2.jpg").toStdString());

        Answer answer;
        answer.policy = 1;  // newest: b2 stays, b1 goes
        test::MessageRecorder boxes;
        QVERIFY(p.candidates.OnCmdMsg(ID_GROUPS_TRASH, nullptr));
        QVERIFY(boxes.texts.isEmpty());
        QCOMPARE(Files(dir), (QStringList{"a1.jpg", "b2.jpg", "c.jpg"}));
        QCOMPARE(Files(test::Home() + "/data/Trash/files"), (QStringList{"a2.jpg", "a3.jpg", "b1.jpg"}));
        // There is no entry for c.jpg: it matches nothing, and the list has rows only for files in
        // a group.
        QCOMPARE(p.SourceMarks(), (QMap<QString, bool>{{"a1.jpg", false}, {"a2.jpg", true}, {"a3.jpg", true},
                                                       {"b1.jpg", true}, {"b2.jpg", false}}));
        QVERIFY(p.candidates.Model()->Row(a2).deleted);
        QCOMPARE(p.doc.m_candidatePath, p.doc.m_deletedImagePath);
        QCOMPARE(p.status[2], QString("候補:削除済み"));

        // One action of three files, put back by the command line.
        std::vector<TrashAction> actions;
        std::string error;
        QVERIFY(TrashJournal(TrashJournal::DefaultPath()).Read(actions, error));
        QCOMPARE(actions.size(), std::size_t(1));
        QCOMPARE(actions[0].files.size(), std::size_t(3));
#ifdef TESSARA_CLI
        QProcess restore;
        restore.start(TESSARA_CLI, {"restore"});
        QVERIFY(restore.waitForFinished(20000));
        QCOMPARE(restore.exitCode(), 0);
        QCOMPARE(Files(dir), Files(m_dir));
        // Equal names do not show that the contents came back, so the bytes are compared as well.
        for (const QString& f : Files(m_dir)) {
            QFile a(dir + "/" + f), b(m_dir + "/" + f);
            QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
            QVERIFY2(a.readAll() == b.readAll(), qPrintable(f));
        }
#endif
    }

    void theSearchMenuRunsItFromAnyPane() {
        const QString dir = Copy("frame");
        CTessaraDoc doc;
        CMainFrame frame(&doc, nullptr);
        doc.UpdateAllViewsInitial();
        QMenu* search = frame.menuBar()->actions().at(4)->menu();
        QVERIFY(search->actions().contains(frame.Action(ID_GROUPS_TRASH)));
        QCOMPARE(frame.Action(ID_GROUPS_TRASH)->text(), QString("重複をまとめてｺﾞﾐ箱へ..."));
        // The action's enabled state is refreshed by this call, so it is repeated after the run
        // and after each change of the active pane.
        frame.UpdateCommandUI();
        QVERIFY(!frame.Action(ID_GROUPS_TRASH)->isEnabled());  // no run yet

        doc.m_folders = {CSearchFolder{dir.toStdString(), 0}};
        doc.NotifySourceList("", 101);
        QTRY_VERIFY_WITH_TIMEOUT(!doc.m_pWorker, 20000);
        QTest::qWait(5);
        Answer answer;
        answer.result = QDialog::Rejected;
        for (CDocView* active : {static_cast<CDocView*>(frame.NameView()), static_cast<CDocView*>(frame.ResultView())}) {
            frame.SetActiveView(active);
            frame.UpdateCommandUI();
            QVERIFY(frame.Action(ID_GROUPS_TRASH)->isEnabled());
            frame.Action(ID_GROUPS_TRASH)->trigger();
        }
        // One entry for each pane, so the question came up exactly once per trigger.
        QCOMPARE(answer.counts.size(), 2);
        QCOMPARE(Files(dir), Files(m_dir));
    }

    void noJournalNoMove() {
        // A move the journal cannot record could not be put back.
        const QString dir = Copy("nojournal");
        QDir().mkpath(test::Home() + "/state");
        // A plain file where the journal needs a folder makes the write fail whatever the user's
        // rights are, which permission bits would not do for root.
        test::WriteFile(test::Home() + "/state/tessara", "not a folder");
        Panes p;
        QVERIFY(p.Run(dir));
        Answer answer;
        test::MessageRecorder boxes;
        // True means the command was handled, not that files were moved.
        QVERIFY(p.candidates.OnCmdMsg(ID_GROUPS_TRASH, nullptr));
        QCOMPARE(Files(dir), Files(m_dir));
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY2(boxes.texts[0].startsWith("ｺﾞﾐ箱の記録を書けないため、何も移しませんでした。\n"), qPrintable(boxes.texts[0]));
        for (bool deleted : p.SourceMarks()) QVERIFY(!deleted);
    }

    void changedFilesStayAndAreNamed() {
        // After the run: a duplicate touched, or a kept file gone (its group's
        // duplicates may be the last copies then).
        const struct {
            const char* name;
            const char* file;
            bool remove;
            // In both cases b2 is missing, moved under the default policy: trouble in one group
            // does not stop the others. In the first case a2 goes too, as only a3 was touched; in
            // the second the whole a group stays.
            QStringList left;
            const char* report;
        } cases[] = {
            {"touched", "a3.jpg", false, {"a1.jpg", "a3.jpg", "b1.jpg", "c.jpg"},
             "比較の後に変更されたため、移さなかったﾌｧｲﾙ:\n%1/a3.jpg"},
            {"keeper", "a1.jpg", true, {"a2.jpg", "a3.jpg", "b1.jpg", "c.jpg"},
             "残す画像が比較の後に変更されたか無くなったため、重複を移さなかったｸﾞﾙｰﾌﾟ:\n%1/a1.jpg"},
        };
        for (const auto& c : cases) {
            const QString dir = Copy(c.name);
            Panes p;
            QVERIFY(p.Run(dir));
            if (c.remove) QVERIFY(QFile::remove(dir + "/" + c.file));
            else SetMtime(dir + "/" + c.file, 1650000000);
            Answer answer;
            test::MessageRecorder boxes;
            QVERIFY(p.candidates.OnCmdMsg(ID_GROUPS_TRASH, nullptr));
            QCOMPARE(Files(dir), c.left);
            QCOMPARE(boxes.texts, QStringList{QString(c.report).arg(dir)});
            // For the removed a1 the row stays unmarked too: the mark stands for a move to the
            // trash, not for a file missing from the disk.
            QVERIFY(!p.SourceMarks()[c.file]);
        }
    }
};

TESSARA_GUI_TEST_MAIN(TrashGroupsTest)
#include "trashgroups_test.moc"
