// SPDX-License-Identifier: MIT
// The folder pane, the settings pane, favourites and the trash, driven
// through the real widgets.
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>

#include "GuiTestSupport.h"
#include "tests/support/ListingOrder.h"
#include "ui/CommandIds.h"
#include "app/MainFrame.h"
#include "panes/ConfigView.h"
#include "panes/PreviewViews.h"
#include "panes/ViewEntry.h"
#include "shell/DlgFavFolders.h"
#include "shell/Favourites.h"
#include "database/PxdFile.h"

using namespace tessara;
using test::RecorderView;

namespace {
using Seq = std::vector<std::pair<unsigned, int>>;

// The constructor attaches the pane before OnInitialUpdate, so every NotifyFolders call a test
// makes on doc already reaches a live pane. Tests then read the result from both sides, the pane's
// rows and the document's own lists.
struct Fixture {
    CTessaraDoc doc;
    CViewEntry pane;
    Fixture() {
        doc.AddView(&pane);
        // Only part 0 of the status line is kept. Text sent to other parts is dropped, so it
        // cannot overwrite the message a test compares.
        doc.m_statusSink = [this](int part, const QString& text) {
            if (part == 0) status = text;
        };
        pane.OnInitialUpdate();
    }
    QString status;
    // Reads the cells from the top row down, so comparing the result checks the row order as well
    // as the texts.
    QStringList Column(int c) const {
        QStringList out;
        for (int i = 0; i < pane.topLevelItemCount(); ++i) out << pane.topLevelItem(i)->text(c);
        return out;
    }
    // Replaces the selection instead of adding to it. Each row must exist, because topLevelItem
    // returns null for an index out of range.
    void Select(std::initializer_list<int> rows) {
        pane.clearSelection();
        for (int r : rows) pane.topLevelItem(r)->setSelected(true);
    }
};

// Keeps the document's worker busy for as long as the object lives, so a test can check what is
// refused during a run. Put it in its own block to limit the busy period.
struct FakeRun {
    // Atomic because the worker polls it while the test's thread sets it.
    std::atomic<bool> release{false};
    CTessaraDoc& doc;
    explicit FakeRun(CTessaraDoc& d) : doc(d) {
        // The loop reads release through this, so the object has to stay in place while the worker
        // runs.
        doc.StartWorker([this] {
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return 1;
        });
    }
    // The flag goes up first so that the loop can end; the short wait then runs the event loop,
    // which lets queued events arrive while the document still exists.
    ~FakeRun() {
        release = true;
        doc.WorkerFinished();
        QTest::qWait(20);
    }
};
}  // namespace

// Qt Test runs each private slot as a test, with init and cleanup around it. The tests share the
// tree under m_tree and rely on its exact counts, so a test that adds files must keep them out of
// a/ and b/.
class PanesTest : public QObject {
    Q_OBJECT
    QString m_tree;  // a/ (2 jpg, 1 txt, sub/ 1 jpg), b/ (1 jpg)

private slots:
    // Runs once, before the first test. The files hold just "x", so the folder counts cannot
    // depend on image content; notes.txt is there to be left out of them. Folder a/ gives 2 alone
    // and 3 with its subfolder.
    void initTestCase() {
        m_tree = test::Home() + "/tree";
        for (const char* f : {"a/1.jpg", "a/2.jpg", "a/notes.txt", "a/sub/3.jpg", "b/4.jpg"})
            test::WriteFile(m_tree + "/" + f, "x");
    }
    void init() { test::FreshProfile(QTest::currentTestFunction()); }
    // Also runs after a failed test. The hooks capture locals by reference, so one left in place
    // would point into a test that has already returned.
    void cleanup() { SetBrowseHook(nullptr); }

    void registerCountsAndRefusals() {
        Fixture f;
        const std::string a = (m_tree + "/a/").toStdString();
        // Code 101 with flag 0 registers a/ without its subfolders: 1.jpg and 2.jpg count,
        // sub/3.jpg does not, and column 2 shows the flag as text.
        f.doc.NotifyFolders({a, 0}, 101);
        QCOMPARE(f.Column(1), QStringList{"2"});
        QCOMPARE(f.Column(2), QStringList{"しない"});
        QVERIFY(f.doc.IsModified());
        QCOMPARE(f.doc.m_engine.m_inputFiles.size(), std::size_t(2));

        // The flag differs from the first registration, yet the folder is still refused: the path
        // alone decides what a duplicate is.
        f.doc.NotifyFolders({a, 1}, 101);  // same path text: refused with the status text only
        QCOMPARE(f.status, QString("このﾌｫﾙﾀﾞは登録済みです!"));
        QCOMPARE(f.pane.topLevelItemCount(), 1);

        f.doc.NotifyFolders({"/no/such/folder", 1}, 101);  // stays registered with 0 files
        QCOMPARE(f.Column(1), (QStringList{"2", "0"}));

        {
            FakeRun run(f.doc);
            for (int code : {0, 100, 101}) {
                // Cleared on each pass, so the message must come from this code and not from the
                // one before.
                f.status.clear();
                f.doc.NotifyFolders({(m_tree + "/b/").toStdString(), 0}, code);
                QCOMPARE(f.status, QString("検索中です!"));
            }
            f.Select({0});
            // Passing a CCmdUI asks for the command's state instead of running it. The pane
            // answers that the command is its own but disabled.
            CCmdUI ui;
            QVERIFY(f.pane.OnCmdMsg(ID_FOLDER_UNREGISTER, &ui));
            QVERIFY(!ui.enabled);
            // Called directly, past the disabled command, to show that both methods check for a
            // running worker themselves. Row 0 is selected, so a missing selection cannot be what
            // stops them.
            f.pane.Unregister();
            f.pane.ToggleSubfolders();
            QCOMPARE(f.pane.topLevelItemCount(), 2);
            QCOMPARE(f.doc.m_folders.size(), std::size_t(2));
            QCOMPARE(f.Column(2), (QStringList{"しない", "する"}));
        }
    }

    void toggleAndUnregister() {
        Fixture f;
        f.doc.NotifyFolders({(m_tree + "/a/").toStdString(), 0}, 101);
        f.doc.NotifyFolders({(m_tree + "/b/").toStdString(), 0}, 101);
        f.doc.NotifyFolders({"/gone/", 0}, 101);

        test::MessageRecorder boxes;
        // With nothing selected the toggle only shows the message; the columns checked further
        // down would reveal a changed flag.
        f.pane.clearSelection();
        f.pane.ToggleSubfolders();
        QCOMPARE(boxes.texts, QStringList{"文字列が選択されていません。"});

        f.Select({0});
        f.pane.ToggleSubfolders();
        QCOMPARE(f.Column(2), (QStringList{"する", "しない", "しない"}));
        QCOMPARE(f.Column(1), (QStringList{"3", "1", "0"}));
        // 3 from a/ with sub/, 1 from b/ and 0 from the absent folder make 4. Files of a/ listed
        // before the toggle are not added a second time.
        QCOMPARE(f.doc.m_engine.m_inputFiles.size(), std::size_t(4));  // each file once
        QCOMPARE(f.doc.m_folders[0].subfolders, 1);

        // Two rows with one between them: removing the first shifts the later indexes, and b/ must
        // still be the row that survives.
        f.Select({0, 2});
        QTest::keyClick(&f.pane, Qt::Key_Delete);
        QCOMPARE(f.Column(0), QStringList{m_tree + "/b/"});
        QCOMPARE(f.doc.m_engine.m_inputFiles.size(), std::size_t(1));
    }

    // A folder's count is what it added that was not listed already.
    void overlappingFoldersCountNewFilesOnly() {
        Fixture f;
        const std::string a = (m_tree + "/a/").toStdString(), sub = (m_tree + "/a/sub/").toStdString();
        // Registering sub/ first claims 3.jpg. Then a/ with subfolders finds 3 files but adds 2,
        // and the last path, which is a/ spelled through "..", adds 0. Its different text passes
        // the duplicate check on folders, but its files are recognised as already listed.
        f.doc.NotifyFolders({sub, 1}, 101);
        f.doc.NotifyFolders({a, 1}, 101);
        f.doc.NotifyFolders({(m_tree + "/a/sub/../").toStdString(), 0}, 101);
        QCOMPARE(f.Column(1), (QStringList{"1", "2", "0"}));
        QCOMPARE(f.doc.m_engine.m_inputFiles.size(), std::size_t(3));
        // Without the sub/ row the counts are worked out again: a/ now gets all 3 files, and the
        // ".." spelling still adds none.
        f.Select({0});
        f.pane.Unregister();
        QCOMPARE(f.Column(1), (QStringList{"3", "0"}));
        QCOMPARE(f.doc.m_engine.m_inputFiles.size(), std::size_t(3));
        // What counts as already listed must follow the list itself. A separate record of seen
        // files that outlived this clear would make the next call add 0 instead of 1.
        f.doc.m_engine.m_inputFiles.clear();  // emptied by hand: the next walk lists everything again
        f.doc.AddFolderFiles({sub, 1});
        QCOMPARE(f.doc.m_engine.m_inputFiles.size(), std::size_t(1));
    }

    // The input list holds the files in the walk's order: each directory's
    // own, depth first, not sorted.
    void inputFilesComeInTheDirectorysOwnOrder() {
        const std::string root = (test::Home() + "/order").toStdString();
        for (int i = 0; i < 24; ++i)
            test::WriteFile(QString::fromStdString(root + (i % 3 == 0 ? "/sub/p" : "/p") + std::to_string(i) + ".jpg"), "x");
        std::vector<std::string> expected;
        // The expected order is read from the real directory, since it depends on the file system.
        // Both walks start from the same root text, so the paths can be compared whole.
        tessara::test::ListingOrder(root, expected);
        std::vector<std::string> sorted = expected;
        std::sort(sorted.begin(), sorted.end());
        // Where the natural order is already sorted, a walk that sorts would pass too, so the test
        // could prove nothing.
        if (sorted == expected) QSKIP("this file system lists names sorted");
        Fixture f;
        f.doc.NotifyFolders({root, 1}, 101);
        QVERIFY(f.doc.m_engine.m_inputFiles == expected);
    }

    void browseRegisters() {
        Fixture f;
        test::MessageRecorder boxes;
        Profile::WriteProfileString("Settings", "Find_Path", m_tree);
        QString startSeen;
        // Stands in for the folder dialog: it fills out and returns 1 for a choice, or 0 for a
        // cancel. The start argument shows that Find_Path from the profile is where browsing
        // begins.
        SetBrowseHook([&](QString& out, const QString&, const QString& start) {
            startSeen = start;
            out = m_tree + "/a";  // no trailing slash from the dialog
            return 1;
        });
        f.doc.OnCmdMsg(ID_FOLDER_REGISTER, nullptr);
        QCOMPARE(startSeen, m_tree);
        QCOMPARE(f.Column(0), QStringList{m_tree + "/a/"});
        QCOMPARE(f.Column(2), QStringList{"しない"});
        // The hook again returns the path without its slash, so the duplicate is only found
        // because the slash is added before the comparison.
        f.doc.OnCmdMsg(ID_FOLDER_REGISTER, nullptr);  // already there: a message box with the path
        QCOMPARE(boxes.texts, QStringList{m_tree + "/a/\nこのﾌｫﾙﾀﾞは登録済みです。"});
        SetBrowseHook([](QString&, const QString&, const QString&) { return 0; });
        f.doc.OnCmdMsg(ID_FOLDER_REGISTER, nullptr);  // cancelled
        QCOMPARE(f.pane.topLevelItemCount(), 1);
    }

    void sortByPath() {
        Fixture f;
        // These folders need not exist, as an absent folder is still registered with 0 files.
        for (const char* p : {"/b/", "/a/", "/C/"}) f.doc.NotifyFolders({p, 0}, 101);
        f.pane.SortByColumn(0);
        // Upper case sorts first because 'C' is 0x43 and 'a' is 0x61. A second call on the same
        // column reverses the order.
        QCOMPARE(f.Column(0), (QStringList{"/C/", "/a/", "/b/"}));  // case-sensitive bytes
        f.pane.SortByColumn(0);
        QCOMPARE(f.Column(0), (QStringList{"/b/", "/a/", "/C/"}));
        f.pane.SortByColumn(1);  // other columns leave the order
        QCOMPARE(f.Column(0), (QStringList{"/b/", "/a/", "/C/"}));
    }

    void settingsPane() {
        CTessaraDoc doc;
        CConfigView pane;
        RecorderView rec;
        doc.AddView(&rec);  // first, so it sees each request before the pane's own
        doc.AddView(&pane);
        pane.OnInitialUpdate();
        QCOMPARE(pane.m_rateEdit->text(), QString("80"));
        QVERIFY(pane.m_slider->isEnabled());

        pane.m_slider->setValue(65);
        QCOMPARE(pane.m_rateEdit->text(), QString("65"));
        QCOMPARE(doc.m_threshold, 65);
        QVERIFY(rec.received.empty());  // the lists wait for the refresh button

        QTest::mouseClick(pane.m_radio[1], Qt::LeftButton);
        QCOMPARE(doc.m_filterMode, 1);
        // The default of -1 differs from any radio index, so a missing key cannot pass for a
        // stored value.
        QCOMPARE(Profile::GetProfileInt("Settings", "JPEG_RADKAKU", -1), 1);
        QVERIFY(rec.received.empty());  // no walk by itself

        pane.m_extEdit->setFocus();
        pane.m_extEdit->selectAll();
        QTest::keyClick(pane.m_extEdit, Qt::Key_Backspace);
        // The default "unset" tells a stored empty string from a key that was never written.
        QCOMPARE(Profile::GetProfileString("settings", "JPEG_EDTKAKU", "unset"), QString(""));
        QTest::keyClicks(pane.m_extEdit, "pn");
        QCOMPARE(Profile::GetProfileString("settings", "JPEG_EDTKAKU", "unset"), QString("pn"));
        QCOMPARE(doc.m_extension, std::string("pn"));

        QTest::mouseClick(pane.m_shapeCheck, Qt::LeftButton);
        QCOMPARE(doc.m_shapeCheck, 1);
        QCOMPARE(Profile::GetProfileInt("settings", "CHK_FORM", -1), 1);

        // Filled in beforehand so that the button's clearing of both paths can be seen.
        doc.m_sourcePath = "/x.jpg";
        doc.m_candidatePath = "/y.jpg";
        QTest::mouseClick(pane.m_buttonResults, Qt::LeftButton);
        // The comparison covers order as well as content: these six requests must reach the views
        // in exactly this sequence.
        QCOMPARE(rec.received, (Seq{{1, 100}, {8, 102}, {2, 100}, {10, 100}, {9, 101}, {9, 3}}));
        QVERIFY(doc.m_sourcePath.empty() && doc.m_candidatePath.empty());
        rec.received.clear();
        QTest::mouseClick(pane.m_buttonFolders, Qt::LeftButton);
        QCOMPARE(rec.received, (Seq{{7, 0}}));

        // A source load fills the upper list, a candidate the lower, a reset empties both.
        const std::string jpg = test::WriteImage(test::Home() + "/pane.jpg", "JPEG");
        QVERIFY(doc.LoadSourcePreview(jpg));
        QCOMPARE(pane.m_sourceInfo->topLevelItemCount(), 7);
        QCOMPARE(pane.m_candidateInfo->topLevelItemCount(), 0);
        QVERIFY(doc.LoadCandidatePreview(jpg));
        QCOMPARE(pane.m_candidateInfo->topLevelItemCount(), 7);
        // Row counts cannot be negative, so a sum of 0 proves that both lists are empty.
        doc.NotifySettings("", 10);
        QCOMPARE(pane.m_sourceInfo->topLevelItemCount() + pane.m_candidateInfo->topLevelItemCount(), 0);

        // A new start shows 80 again and reloads the filter from the document.
        CTessaraDoc again;
        // A second document and pane on the same profile act as a restart. The rate of 65 set
        // above is not carried over, while the radio choice and the extension are.
        CConfigView fresh;
        again.AddView(&fresh);
        fresh.OnInitialUpdate();
        QCOMPARE(fresh.m_rateEdit->text(), QString("80"));
        QVERIFY(fresh.m_radio[1]->isChecked());
        QCOMPARE(fresh.m_extEdit->text(), QString("pn"));
    }

    void favouritesRoundTrip() {
        CTessaraDoc doc;
        doc.m_favouritesFile = (test::Home() + "/fav/shortcut.csv").toStdString();
        QDir().mkpath(test::Home() + "/fav");
        // Removed first, so that finding the file after the initial update proves it was created
        // there.
        QFile::remove(QString::fromStdString(doc.m_favouritesFile));
        CMainFrame frame(&doc, nullptr);
        doc.UpdateAllViewsInitial();
        QVERIFY(QFileInfo::exists(QString::fromStdString(doc.m_favouritesFile)));  // created empty
        // Keeps only the actions whose data is a favourite's command id, which leaves out the
        // menu's other items.
        auto entries = [&] {
            QStringList out;
            for (QAction* a : frame.FavouritesMenu()->actions())
                if (a->data().toInt() >= ID_FAV_FIRST) out << a->text();
            return out;
        };
        QVERIFY(entries().isEmpty());

        test::MessageRecorder boxes;
        int added = 0;
        QString browseTitle;
        SetBrowseHook([&](QString& out, const QString& title, const QString&) -> int {
            browseTitle = title;
            // The first call returns a/ without its slash and later calls return b/. Setting added
            // back to 0 makes the hook offer a/ again.
            out = (added++ == 0) ? m_tree + "/a" : m_tree + "/b/";
            return 1;
        });
        int rows = 0;
        QString top;
        // Runs in place of the dialog's event loop and presses its buttons by calling the
        // handlers. After two adds the rows are b/, a/, so the toggle on row 1 sets the flag of
        // a/.
        CDlgFavFolders::s_execHook = [&](CDlgFavFolders& dlg) -> int {
            dlg.OnAdd();
            dlg.OnAdd();
            rows = dlg.List()->topLevelItemCount();
            top = dlg.List()->topLevelItem(0)->text(0);
            dlg.List()->clearSelection();
            dlg.List()->topLevelItem(1)->setSelected(true);
            dlg.OnToggle();
            dlg.OnOK();
            return dlg.result();
        };
        frame.Route(ID_FAV_EDIT);
        QCOMPARE(browseTitle, QString("ﾌｫﾙﾀﾞ選択"));
        QCOMPARE(rows, 2);
        QCOMPARE(top, m_tree + "/b/");  // new rows go on top
        QCOMPARE(doc.m_favourites.size(), std::size_t(2));
        QCOMPARE(doc.m_favourites[1].subfolders, 1);
        QFile csv(QString::fromStdString(doc.m_favouritesFile));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        // One record per line, path then flag, ending in CR LF, in the same order as the rows. The
        // slash missing from the browsed a/ has been added.
        QCOMPARE(csv.readAll(), (m_tree + "/b/,0\r\n" + m_tree + "/a/,1\r\n").toUtf8());
        QCOMPARE(entries(), (QStringList{m_tree + "/b/", m_tree + "/a/"}));

        // Adding a stored favourite again is refused; deleting needs a selection.
        CDlgFavFolders::s_execHook = [&](CDlgFavFolders& dlg) -> int {
            added = 0;
            dlg.OnAdd();
            dlg.List()->clearSelection();
            dlg.OnDelete();
            // Row 0 is b/, so a/ with its flag of 1 is what remains.
            dlg.List()->topLevelItem(0)->setSelected(true);
            dlg.OnDelete();
            dlg.OnOK();
            return dlg.result();
        };
        frame.Route(ID_FAV_EDIT);
        QCOMPARE(boxes.texts, (QStringList{"同じ名前ですでに登録されています。", "文字列が選択されていません。"}));
        QCOMPARE(entries(), QStringList{m_tree + "/a/"});
        QCOMPARE(doc.m_favourites.size(), std::size_t(1));

        // The favourite command registers through the folder pane.
        frame.Route(ID_FAV_FIRST);
        QCOMPARE(doc.m_folders.size(), std::size_t(1));
        QCOMPARE(doc.m_folders[0].subfolders, 1);

        // A file that cannot be written: OK does nothing, the dialog stays open.
        doc.m_favouritesFile = (test::Home() + "/no/such/dir/shortcut.csv").toStdString();
        bool stillOpen = false;
        CDlgFavFolders::s_execHook = [&](CDlgFavFolders& dlg) -> int {
            // Emptying the list first makes a wrongly accepted OK visible, since it would wipe the
            // favourite from the document and the menu.
            dlg.List()->clear();
            dlg.OnOK();
            stillOpen = dlg.result() != QDialog::Accepted;
            return dlg.result();
        };
        frame.Route(ID_FAV_EDIT);
        QVERIFY(stillOpen);
        QCOMPARE(doc.m_favourites.size(), std::size_t(1));
        QCOMPARE(entries(), QStringList{m_tree + "/a/"});
        // The hook is static and refers to locals of this test, so it is emptied before they go
        // out of scope.
        CDlgFavFolders::s_execHook = nullptr;
    }

    void trash() {
        const QString dir = test::Home() + "/trash-src";
        test::WriteFile(dir + "/keep.jpg", "k");
        test::WriteFile(dir + "/go1.jpg", "1");
        test::WriteFile(dir + "/go2.jpg", "2");
        test::MessageRecorder boxes;
        boxes.answer = MsgResult::Cancel;
        // A return of 0 means that nothing was moved here: the user cancelled, and the file stays
        // in place.
        QCOMPARE(MoveSelectionToRecycleBin(nullptr, {dir + "/keep.jpg"}), 0);
        QVERIFY(QFileInfo::exists(dir + "/keep.jpg"));
        QCOMPARE(boxes.texts, QStringList{"選択されたﾌｧｲﾙをｺﾞﾐ箱に移してよろしいですか？？"});

        boxes.answer = MsgResult::Ok;
        boxes.texts.clear();
        // The result is a success flag, not a count: two files moved still give 1, after a single
        // question for both.
        QCOMPARE(MoveSelectionToRecycleBin(nullptr, {dir + "/go1.jpg", dir + "/go2.jpg"}), 1);
        QVERIFY(!QFileInfo::exists(dir + "/go1.jpg"));
        const QString trashFiles = QString(qgetenv("XDG_DATA_HOME")) + "/Trash/files";
        QVERIFY(QFileInfo::exists(trashFiles + "/go1.jpg"));
        QVERIFY(QFileInfo::exists(trashFiles + "/go2.jpg"));
        QCOMPARE(boxes.texts.size(), 1);

        // A file that cannot be moved: the failure text, the others still go.
        boxes.texts.clear();
        QCOMPARE(MoveSelectionToRecycleBin(nullptr, {dir + "/missing.jpg", dir + "/keep.jpg"}), 0);
        // The last text is compared because the confirmation question is recorded before the
        // failure message.
        QCOMPARE(boxes.texts.last(), QString("ｺﾞﾐ箱移動に失敗...?"));
        QCOMPARE(MoveFileToRecycleBin(nullptr, dir + "/missing.jpg"), 0);
    }

    // Folder names that are not UTF-8 or hold a tab and a newline go through
    // the folder pane and the favourites dialog into the .pxd and
    // shortcut.csv byte for byte.
    void foldersWithNamesThatAreNotText() {
        const std::string tree = m_tree.toStdString();
        // A lone E9 byte before a slash is not valid UTF-8, and the second name holds the very
        // characters that could split a row or a record.
        const std::vector<std::string> names = {tree + "/caf\xE9/", tree + "/tab\tnew\nline/"};
        Fixture f;
        // Set directly in the document, so the initial update has to build the rows from these
        // bytes. Neither folder needs to exist.
        f.doc.m_folders = {{names[0], 0}, {names[1], 1}};
        f.doc.UpdateAllViewsInitial();
        QCOMPARE(f.pane.topLevelItemCount(), 2);
        f.Select({0});
        f.pane.ToggleSubfolders();  // the folder list is rebuilt from the rows
        QCOMPARE(f.doc.m_folders.size(), std::size_t(2));
        QCOMPARE(f.doc.m_folders[0].path, names[0]);
        QCOMPARE(f.doc.m_folders[0].subfolders, 1);
        QCOMPARE(f.doc.m_folders[1].path, names[1]);
        const std::string db = (m_tree + "/names.pxd").toStdString();
        QVERIFY(f.doc.OnSaveDocument(db));
        std::vector<CSearchFolder> back;
        QCOMPARE(LoadPxd(db, back), kArchiveOk);
        QCOMPARE(back.size(), std::size_t(2));
        QCOMPARE(back[0].path, names[0]);
        QCOMPARE(back[1].path, names[1]);

        CTessaraDoc doc;
        doc.m_favouritesFile = (m_tree + "/shortcut.csv").toStdString();
        doc.m_favourites = {{names[0], 1}, {names[1], 0}};
        CDlgFavFolders::s_execHook = [](CDlgFavFolders& dlg) -> int {
            // OK without any edit still writes the file, so the names travel from the document
            // through the dialog's rows to the disk.
            dlg.OnOK();
            return dlg.result();
        };
        CDlgFavFolders dlg(&doc, nullptr);
        dlg.exec();
        CDlgFavFolders::s_execHook = nullptr;
        std::vector<CSearchFolder> favourites;
        QVERIFY(LoadFavourites(doc.m_favouritesFile, favourites));
        // Two entries show that the newline inside the second path did not end its record early.
        QCOMPARE(favourites.size(), std::size_t(2));
        QCOMPARE(favourites[0].path, names[0]);
        QCOMPARE(favourites[0].subfolders, 1);
        QCOMPARE(favourites[1].path, names[1]);
    }
};

TESSARA_GUI_TEST_MAIN(PanesTest)
#include "panes_test.moc"
