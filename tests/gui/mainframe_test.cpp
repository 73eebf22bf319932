// SPDX-License-Identifier: MIT
// The main window and the application: menus, tool bar, status bar, command
// states, placement and pane sizes, start-up with a database file, closing
// during a run.
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <atomic>

#include "GuiTestSupport.h"
#include "ui/CommandIds.h"
#include "app/MainFrame.h"
#include "app/TessaraApp.h"
#include "database/PxdFile.h"
#include "panes/ConfigView.h"
#include "panes/ResultView.h"
#include "panes/ViewEntry.h"
#include "exif/DlgExif.h"
#include "exif/DlgExifProgress.h"
#include "shell/WindowRect.h"
#include "similar/DlgFindJpeg.h"
#include "similar/DlgFindProgress.h"
#include "similar/ToolWindows.h"

using namespace tessara;

namespace {

// Separators become "-", so one comparison covers the texts, their order and their grouping.
QStringList Titles(const QList<QAction*>& actions) {
    QStringList out;
    for (QAction* a : actions) out << (a->isSeparator() ? QString("-") : a->text());
    return out;
}

// The index counts from 0 along the menu bar: 2 is 検索準備 and 3 is よく検索するﾌｫﾙﾀﾞ.
QMenu* Popup(CMainFrame& f, int index) { return f.menuBar()->actions().at(index)->menu(); }

}  // namespace

class MainFrameTest : public QObject {
    Q_OBJECT
    QString m_dir;

private slots:
    // Runs once, before the first test. The folder is shared by all tests and not emptied between
    // them, unlike the profile, so each test uses file names of its own.
    void initTestCase() {
        m_dir = test::Home() + "/frame";
        QDir().mkpath(m_dir);
    }
    void init() { test::FreshProfile(QTest::currentTestFunction()); }

    void menusAndToolBar() {
        CTessaraDoc doc;
        CMainFrame f(&doc, nullptr);
        QCOMPARE(Titles(f.menuBar()->actions()),
                 (QStringList{"ﾌｧｲﾙ(&F)", "表示(&V)", "検索準備(&J)", "よく検索するﾌｫﾙﾀﾞ(&S)", "画像検索(&K)",
                              "検索結果(&R)", "ﾂｰﾙ(&T)", "設定(&S)", "ﾍﾙﾌﾟ(&H)"}));
        // The part after the tab in "登録を解除(&D)\tDel" is only drawn in the shortcut column; it
        // binds no key.
        QCOMPARE(Titles(Popup(f, 2)->actions()),
                 (QStringList{"ﾌｫﾙﾀﾞを登録(&U)", "登録を解除(&D)\tDel", "ｻﾌﾞﾌｫﾙﾀﾞ検索切り替え(&S)", "-",
                              "検索ﾌｫﾙﾀﾞを更新(&R)"}));
        // The list ends with a separator because a fresh profile has no folders of the user's own
        // to show after it.
        QCOMPARE(Titles(Popup(f, 3)->actions()),
                 (QStringList{"編集(&E)", "-", "ﾃﾞｽｸﾄｯﾌﾟ(&D)", "ﾏｲﾄﾞｷｭﾒﾝﾄ(&M)", "-"}));
        QCOMPARE(f.Action(ID_FILE_NEW)->shortcut(), QKeySequence("Ctrl+N"));
        QCOMPARE(f.Action(ID_FILE_SAVE)->shortcut(), QKeySequence("Ctrl+S"));
        QVERIFY(f.Action(ID_FOLDER_UNREGISTER)->shortcut().isEmpty());  // "Del" is the pane's own key
        QCOMPARE(f.Action(ID_COMPARE_START)->statusTip(), QString("比較開始"));
        QCOMPARE(f.Action(ID_FOLDER_REGISTER)->toolTip(), QString("ﾌｫﾙﾀﾞを登録"));

        QList<int> ids;
        // Each action carries its command number in data(); separators are written as 0. Comparing
        // plain numbers also catches a changed constant in CommandIds.h.
        for (QAction* a : f.ToolBar()->actions()) ids << (a->isSeparator() ? 0 : a->data().toInt());
        QCOMPARE(ids, (QList<int>{57600, 57601, 57603, 0, 32793, 32778, 32851, 32838, 0, 32842, 32841, 32845, 0,
                                  32830, 32804, 32855, 0, 32839, 32836, 0, 32807, 57664, 57670}));
        QCOMPARE(f.ToolBar()->iconSize(), QSize(32, 32));

        // Status bar: five parts, the idle prompt in part 0.
        QCOMPARE(f.StatusPart(0)->width() > 0 || !f.isVisible(), true);
        const int widths[4] = {250, 200, 200, 200};
        for (int i = 0; i < 4; ++i) QCOMPARE(f.StatusPart(i)->minimumWidth(), widths[i]);
        QCOMPARE(f.StatusText(0), QString("指定ﾌｫﾙﾀﾞ内の似た画像を探し出します"));
        QCOMPARE(f.windowTitle(), QString("新規ﾌｧｲﾙ - Pictavo"));
    }

    void commandStates() {
        CTessaraDoc doc;
        // With no application behind the frame, nobody handles ID_FILE_NEW, so it is greyed below.
        // With one, the same command goes through, as startWithDatabaseAndRecentFiles shows.
        CTessaraApp* noApp = nullptr;
        CMainFrame f(&doc, noApp);
        doc.UpdateAllViewsInitial();
        // The states are brought up to date by this call, so the test repeats it after each change
        // before looking at an action.
        f.UpdateCommandUI();
        // No handler anywhere: greyed.
        for (int id : {ID_FILE_NEW, ID_APP_ABOUT, ID_RESULT_DELETE, ID_FOLDER_UNREGISTER})
            QVERIFY2(!f.Action(id)->isEnabled(), qPrintable(QString::number(id)));
        for (int id : {ID_FOLDER_REGISTER, ID_COMPARE_START, ID_SYSTEM_SETTINGS, ID_HELP_INDEX, ID_FILE_SAVE})
            QVERIFY2(f.Action(id)->isEnabled(), qPrintable(QString::number(id)));
        QVERIFY(f.Action(ID_SOURCE_LARGE + 4)->isChecked());
        QVERIFY(f.Action(ID_CAND_LARGE + 3)->isChecked());

        // The folder pane's commands once it is active and has a selection.
        doc.NotifyFolders({m_dir.toStdString(), 0}, 101);
        f.SetActiveView(f.ViewEntry());
        f.UpdateCommandUI();
        // Being the active pane is not enough: the folder has a row by now, but the row is not
        // selected.
        QVERIFY(!f.Action(ID_FOLDER_UNREGISTER)->isEnabled());
        f.ViewEntry()->topLevelItem(0)->setSelected(true);
        f.UpdateCommandUI();
        QVERIFY(f.Action(ID_FOLDER_UNREGISTER)->isEnabled());
        // Route() returns true when a handler took the command. The handler has run by then, so
        // the folder is already gone from the document on the next line.
        QVERIFY(f.Route(ID_FOLDER_UNREGISTER));
        QVERIFY(doc.m_folders.empty());

        // Tool bar toggle and its check mark.
        f.show();
        f.UpdateCommandUI();
        QVERIFY(f.Action(ID_VIEW_TOOLBAR_STD)->isChecked());
        f.Action(ID_VIEW_TOOLBAR_STD)->trigger();
        // isHidden() tells whether the bar itself was hidden, whatever the state of its parent;
        // isVisible() would depend on the window too.
        QVERIFY(f.ToolBar()->isHidden());
        // Checked without another UpdateCommandUI(): the mark has to follow the click at once.
        QVERIFY(!f.Action(ID_VIEW_TOOLBAR_STD)->isChecked());
        f.Action(ID_VIEW_TOOLBAR_STD)->trigger();
        QVERIFY(!f.ToolBar()->isHidden());
        QVERIFY(f.Action(ID_VIEW_TOOLBAR_STD)->isChecked());

        // Menu prompts go to part 0 only.
        f.SetStatusText(1, "元:/a.jpg");
        // The event Qt sends when the pointer rests on a menu entry. It is sent by hand here, so
        // no menu has to be opened.
        QStatusTipEvent tip("比較開始");
        QApplication::sendEvent(&f, &tip);
        QCOMPARE(f.StatusText(0), QString("比較開始"));
        QCOMPARE(f.StatusText(1), QString("元:/a.jpg"));
        // Qt sends an empty tip when the entry is left again; the idle prompt has to come back
        // instead of a blank part.
        QStatusTipEvent none(QString{});
        QApplication::sendEvent(&f, &none);
        QCOMPARE(f.StatusText(0), QString("指定ﾌｫﾙﾀﾞ内の似た画像を探し出します"));
    }

    void copyPasteDoNothing() {
        CTessaraDoc doc;
        CMainFrame f(&doc, nullptr);
        doc.UpdateAllViewsInitial();
        f.show();
        // The field gets focus and keys reliably only once the window is on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QLineEdit* edit = f.ConfigView()->m_extEdit;
        edit->setFocus();
        edit->setText("jpg");
        // With the whole text selected, a working cut would empty the field and a working paste
        // would replace the text, so either one alone would show.
        edit->selectAll();
        QApplication::clipboard()->setText("zzz");
        QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(edit->text(), QString("jpg"));
        // The field alone does not prove it: a cut followed by a paste puts "jpg" back. The cut
        // would, however, have replaced "zzz" on the clipboard.
        QCOMPARE(QApplication::clipboard()->text(), QString("zzz"));
    }

    void placementRoundTrip() {
        {
            // Each block destroys its frame before the next one is built, so what the next frame
            // knows can only come from the profile.
            CTessaraDoc doc;
            CMainFrame f(&doc, nullptr);
            f.ActivateFrame();
            // Nothing stored: the default rectangle, its frame at the screen's corner.
            QCOMPARE(CPersistentFrame::StoredRect(), QRect(0, 0, 640, 480));
            // geometry() is the inner area and frameGeometry() includes the window's border. The
            // size applies to the inner area, the screen corner to the border.
            QCOMPARE(f.geometry().size(), QSize(640, 480));
            QCOMPARE(f.frameGeometry().topLeft(), QPoint(0, 0));
            f.setGeometry(100, 120, 700, 500);
            f.SaveState();
        }
        // Left, top, right and bottom, with four digits each. The right edge is 100 + 700 = 800
        // and the bottom 120 + 500 = 620, so the size is the plain difference of the edges.
        QCOMPARE(Profile::GetProfileString("Window size", "Rect"), QString("0100 0120 0800 0620"));
        // The default of -1 tells a missing entry from a stored 0.
        QCOMPARE(Profile::GetProfileInt("Window size", "icon", -1), 0);
        QCOMPARE(Profile::GetProfileInt("Window size", "max", -1), 0);
        {
            CTessaraDoc doc;
            CMainFrame f(&doc, nullptr);
            f.ActivateFrame();
            QCOMPARE(f.geometry(), QRect(100, 120, 700, 500));
            // Both states at once, as for a maximized window that was then minimized. They are
            // stored in separate entries, so neither hides the other.
            f.setWindowState(Qt::WindowMinimized | Qt::WindowMaximized);
            f.SaveState();
        }
        QCOMPARE(Profile::GetProfileInt("Window size", "icon", -1), 1);
        QCOMPARE(Profile::GetProfileInt("Window size", "max", -1), 1);
        {
            CTessaraDoc doc;
            CMainFrame f(&doc, nullptr);
            f.ActivateFrame();
            QVERIFY(f.windowState() & Qt::WindowMinimized);
            QVERIFY(f.windowState() & Qt::WindowMaximized);
        }
    }

    void storedRectangle_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRect>("expected");
        // Edges to size: 410 - 10 = 400 wide and 320 - 20 = 300 high.
        QTest::newRow("normal") << "0010 0020 0410 0320" << QRect(10, 20, 400, 300);
        // Off every screen: moved back to the primary screen's corner, size kept.
        const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
        // The text looks like 600 by 480, but it is read as -1200, 0, 0, 0, as checked below. That
        // leaves a height of 0, and the result has the default size of 640 by 480.
        QTest::newRow("negative left") << "-1200 0020 -0600 0500" << QRect(avail.topLeft(), QSize(640, 480));
        // Read as written: 9500 - 9000 = 500 wide and 500 - 100 = 400 high. Only the corner
        // changes.
        QTest::newRow("far right") << "9000 0100 9500 0500" << QRect(avail.topLeft(), QSize(500, 400));
    }
    void storedRectangle() {
        // The function runs once for each row of the table, with init() before each run, so no row
        // sees the rectangle stored by another.
        QFETCH(QString, text);
        QFETCH(QRect, expected);
        Profile::WriteProfileString("Window size", "Rect", text);
        if (QString(QTest::currentDataTag()) == "negative left") {
            // Fixed offsets: the fields read at 0, 5, 10 and 15 of the text.
            const WindowRect w = ParseWindowRect(text.toStdString());
            QCOMPARE(QList<int>({w.left, w.top, w.right, w.bottom}), QList<int>({-1200, 0, 0, 0}));
        }
        QCOMPARE(CPersistentFrame::StoredRect(), expected);
    }

    void paneSizes() {
        {
            CTessaraDoc doc;
            CMainFrame f(&doc, nullptr);
            // A fixed size, large enough to give all the panes their wanted sizes; in a smaller
            // window the splitters would have to shrink them.
            f.resize(1200, 800);
            f.show();
            QVERIFY(QTest::qWaitForWindowExposed(&f));
            // Called after the window is up, because a splitter has real sizes to divide only once
            // it has been laid out.
            f.ApplyPaneSizes();
            QCOMPARE(f.OuterSplitter()->sizes().value(0), 300);
            QCOMPARE(f.LeftSplitter()->sizes().value(0), 100);
            QCOMPARE(f.RightSplitter()->sizes().value(0), 200);
            QCOMPARE(f.SourceSplitter()->sizes().value(0), 280);
            QCOMPARE(f.CandidateSplitter()->sizes().value(0), 300);
            // Only the first number of each pair matters to the checks below; the other pane takes
            // the space that is left.
            f.RightSplitter()->setSizes({260, 400});
            f.SourceSplitter()->setSizes({330, 500});
            f.LeftSplitter()->setSizes({150, 500});
            f.SaveState();
        }
        // col_row_info1 holds the first size of the right splitter and col_row_info2 that of the
        // source splitter. The default of 0 would show a missing entry.
        QCOMPARE(Profile::GetProfileInt("Settings", "col_row_info1", 0), 260);
        QCOMPARE(Profile::GetProfileInt("Settings", "col_row_info2", 0), 330);
        CTessaraDoc doc;
        CMainFrame f(&doc, nullptr);
        f.resize(1200, 800);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.ApplyPaneSizes();
        QCOMPARE(f.RightSplitter()->sizes().value(0), 260);
        QCOMPARE(f.SourceSplitter()->sizes().value(0), 330);
        QCOMPARE(f.LeftSplitter()->sizes().value(0), 100);  // not saved
    }

    void startWithDatabaseAndRecentFiles() {
        const std::string db = (m_dir + "/start.pxd").toStdString();
        // The database holds one folder, which is later found again both in the document and as a
        // row of the folder pane.
        QCOMPARE(SavePxd(db, {{m_dir.toStdString() + "/", 0}}), kArchiveOk);
        CTessaraApp app;
        QVERIFY(app.InitInstance({QString::fromStdString(db)}));
        QCOMPARE(app.Frame()->windowTitle(), QString("start.pxd - Pictavo"));
        QCOMPARE(app.Doc()->m_folders.size(), std::size_t(1));
        QCOMPARE(app.Frame()->ViewEntry()->topLevelItemCount(), 1);
        // Opening at start-up counts as use, so the file is already on the recent list.
        QCOMPARE(CTessaraApp::RecentFiles(), QStringList{QString::fromStdString(db)});

        // With the database opened above, six different paths have been added by now. The list
        // keeps four, with the newest, r4.pxd, first.
        for (int i = 0; i < 5; ++i) app.AddToRecentFileList(m_dir + QString("/r%1.pxd").arg(i));
        QCOMPARE(CTessaraApp::RecentFiles().size(), 4);
        QCOMPARE(CTessaraApp::RecentFiles().first(), m_dir + "/r4.pxd");
        app.Frame()->RebuildRecentFiles();
        // The entries have consecutive command numbers, so + 3 is the fourth and last one.
        QVERIFY(app.Frame()->Action(ID_FILE_MRU_FILE1 + 3));
        // Saving under a new name does three things: it writes the file, puts it first on the
        // recent list and changes the window's title.
        QVERIFY(app.Doc()->OnSaveDocument((m_dir + "/saved.pxd").toStdString()));
        QCOMPARE(CTessaraApp::RecentFiles().first(), m_dir + "/saved.pxd");
        QCOMPARE(app.Frame()->windowTitle(), QString("saved.pxd - Pictavo"));
        // Back to the first name, which the question below has to show.
        app.Doc()->SetPathName(db);

        // New: the same document, emptied, with the default title; modified asks first.
        CTessaraDoc* before = app.Doc();
        app.Doc()->SetModifiedFlag();
        test::MessageRecorder boxes;
        boxes.answer = MsgResult::Cancel;
        // True means that the command was handled, not that the document was emptied: after Cancel
        // the folder is still there.
        QVERIFY(app.Frame()->Route(ID_FILE_NEW));
        QCOMPARE(app.Doc()->m_folders.size(), std::size_t(1));
        QCOMPARE(boxes.texts, QStringList{"start.pxd への変更を保存しますか?"});
        boxes.answer = MsgResult::No;
        app.Frame()->Route(ID_FILE_NEW);
        // New must not replace the document object, so a pointer taken from Doc() before stays
        // valid.
        QCOMPARE(app.Doc(), before);
        QVERIFY(app.Doc()->m_folders.empty());
        QCOMPARE(app.Frame()->windowTitle(), QString("新規ﾌｧｲﾙ - Pictavo"));
    }

    void startWithDamagedDatabaseFails() {
        // The length is given because the data contains zero bytes, at which a plain string would
        // end: 4 + 1 + 2 = 7. The literal is split because "\x03ab" would be read as one long hex
        // escape.
        test::WriteFile(m_dir + "/bad.pxd", QByteArray("\x05\x00\x00\x00\x03" "ab", 7));
        test::MessageRecorder boxes;
        CTessaraApp app;
        QVERIFY(!app.InitInstance({m_dir + "/bad.pxd"}));
        // One box, not two: the failure is reported once, although both the opening and the
        // start-up fail.
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY(boxes.texts[0].contains("bad.pxd"));
        // A file that could not be opened must not be offered again in the menu.
        QVERIFY(CTessaraApp::RecentFiles().isEmpty());
    }

    // A picture named on the command line or opened is refused and never
    // becomes the file that the save commands write.
    void aPictureIsNeverTakenForTheDatabase() {
        const QString photo = m_dir + "/photo.jpg";
        test::WriteImage(photo, "JPEG");
        QFile f(photo);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray original = f.readAll();
        f.close();
        // Reads the picture anew at each call. A file that cannot be opened counts as changed, so
        // a deleted picture fails the check too.
        const auto unchanged = [&] {
            QFile g(photo);
            return g.open(QIODevice::ReadOnly) && g.readAll() == original;
        };
        test::MessageRecorder boxes;
        {
            CTessaraApp app;
            // A refused file ends the start-up instead of leaving an untitled document behind.
            QVERIFY(!app.InitInstance({photo}));
            QCOMPARE(boxes.texts.size(), 1);
            QCOMPARE(boxes.texts[0], photo + " を開けませんでした。\nﾌｧｲﾙが壊れているか、Pictavoﾃﾞｰﾀﾍﾞｰｽではありません。");
        }
        QVERIFY(unchanged());

        const std::string db = (m_dir + "/kept.pxd").toStdString();
        // Saved without folders. The one folder set below exists only in memory, so finding it in
        // the file at the end proves that the save went there.
        QCOMPARE(SavePxd(db, {}), kArchiveOk);
        CTessaraApp app;
        QVERIFY(app.InitInstance({QString::fromStdString(db)}));
        app.Doc()->m_folders = {{"/changed/", 1}};
        app.Doc()->SetModifiedFlag();
        boxes.texts.clear();
        // "No" lets the opening go on without saving. The refusal then comes after the question,
        // and the document must still be as it was, with its path and its changed folders.
        boxes.answer = MsgResult::No;
        QVERIFY(!app.OpenDocumentFile(photo));
        QCOMPARE(boxes.texts.size(), 2);  // the save question, then the refusal
        QCOMPARE(app.Doc()->GetPathName(), db);
        QCOMPARE(app.Frame()->windowTitle(), QString("kept.pxd - Pictavo"));
        QVERIFY(!CTessaraApp::RecentFiles().contains(photo));
        // Ctrl+S and "Yes" at the question on closing write the database.
        QVERIFY(app.Frame()->Route(ID_FILE_SAVE));
        boxes.answer = MsgResult::Yes;
        app.Doc()->SetModifiedFlag();
        // True means that the caller may go on: the user answered and the save did not fail.
        QVERIFY(app.SaveModified());
        QVERIFY(unchanged());
        std::vector<CSearchFolder> back;
        // Read back from the disk rather than from the document, so this is what the save commands
        // really wrote.
        QCOMPARE(LoadPxd(db, back), kArchiveOk);
        QCOMPARE(back.size(), std::size_t(1));
    }

    void closingDuringARunCancelsFirst() {
        CTessaraApp app;
        QVERIFY(app.InitInstance({}));
        CTessaraDoc* doc = app.Doc();
        QObject receiver;
        // 201 is the status that the worker below sends as its last act. WorkerFinished() is
        // called only on it.
        CQtMessageTarget target(&receiver, [doc](unsigned, void*, void* status) -> long {
            if (*static_cast<int*>(status) == 201) doc->WorkerFinished();
            return 0;
        });
        // Stands in for a real run. Nothing but m_cancel ends the loop, so the test can finish
        // only if closing the window really sets it.
        doc->StartWorker([doc, &target] {
            while (doc->m_engine.m_cancel == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            int status = 201;
            std::string text;
            target.Send(kMsgWorkerStatus, &text, &status);
            return 0;
        });
        QVERIFY(app.Frame()->isVisible());
        // A modified database: the question comes first, and Cancel keeps the run.
        doc->SetModifiedFlag(true);
        test::MessageRecorder boxes;
        boxes.answer = MsgResult::Cancel;
        // close() returns false when the window refuses. After Cancel the flag must still be 0, or
        // the run would be lost although the user chose to stay.
        QVERIFY(!app.Frame()->close());
        QCOMPARE(boxes.texts.size(), 1);
        QCOMPARE(doc->m_engine.m_cancel.load(), 0);
        QVERIFY(doc->m_pWorker);
        boxes.answer = MsgResult::No;
        QVERIFY(!app.Frame()->close());  // refused for now, the run is asked to stop
        QCOMPARE(doc->m_engine.m_cancel.load(), 1);
        // Waits with the event loop running, so that the worker's last message can arrive. The
        // test does not call close() again: the window has to close by itself once the run is
        // over, here within 5 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!app.Frame()->isVisible(), 5000);
        QVERIFY(!doc->m_pWorker);
        QCOMPARE(boxes.texts.size(), 2);  // not asked again when the run has ended
    }

    // The tool windows close with the main window and store their rectangles;
    // no window of the program is left, hidden or shown.
    void closingTakesTheToolWindows() {
        CTessaraApp app;
        QVERIFY(app.InitInstance({}));
        CMainFrame* frame = app.Frame();
        // A QPointer turns null when its object is deleted, so the checks after close() tell a
        // deleted window from a merely hidden one.
        QPointer<CDlgExif> exif = OpenExifWindow(app.Doc(), frame);
        QPointer<CDlgFindJpeg> find = OpenFindJpegWindow(app.Doc(), frame);
        exif->setGeometry(30, 40, 500, 400);
        // One window is left shown and the other hidden, since a hidden one must be stored and
        // deleted in the same way.
        find->hide();
        QVERIFY(frame->close());
        QVERIFY(!exif);
        QVERIFY(!find);
        // The same form as the main window's rectangle: 30 + 500 = 530 and 40 + 400 = 440.
        QCOMPARE(Profile::GetProfileString("settings", "DlgExif"), QString("0030 0040 0530 0440"));
        QVERIFY(!Profile::GetProfileString("settings", "DlgFindJpeg").isEmpty());
        // A top-level window left visible would keep the program running after the main window has
        // closed. The object name tells which one it was.
        for (QWidget* w : QApplication::topLevelWidgets()) QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
    }
};

TESSARA_GUI_TEST_MAIN(MainFrameTest)
#include "mainframe_test.moc"
