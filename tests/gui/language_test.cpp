// SPDX-License-Identifier: MIT
// The window's language: Japanese by default, English when the profile says
// so, and then no Japanese text in the windows, lists, menus and message
// boxes; Qt's own buttons follow the language.
#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTimer>
#include <QWizard>

#include "GuiTestSupport.h"
#include "app/AboutDlg.h"
#include "app/Application.h"
#include "ui/CommandIds.h"
#include "app/MainFrame.h"
#include "database/InfoList.h"
#include "engine/MatchEngine.h"
#include "exif/DlgExif.h"
#include "exif/DlgExifProgress.h"
#include "panes/DlgCompareProgress.h"
#include "panes/GroupTrash.h"
#include "panes/NameView.h"
#include "panes/PreviewViews.h"
#include "panes/ResultView.h"
#include "panes/ViewEntry.h"
#include "panes/RunProgress.h"
#include "settings/Language.h"
#include "settings/SysProSeet.h"
#include "shell/DlgFavFolders.h"
#include "shell/QtPath.h"
#include "similar/DlgFindJpeg.h"
#include "similar/DlgFindProgress.h"
#include "similar/ToolWindows.h"
#include "similar/WizProSeet.h"

using namespace tessara;

namespace {

// Kana (full and half width), CJK ideographs and punctuation, full-width forms.
bool HasJapanese(const QString& text) {
    // One matching UTF-16 unit is enough, and an empty text gives false. Half-width ﾌ is U+FF8C
    // and falls in the last range. Characters beyond U+FFFF arrive as surrogates (D800 to DFFF),
    // which none of the ranges hold, so they do not count.
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x3000 && u <= 0x30FF) || (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF) ||
            (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF00 && u <= 0xFFEF))
            return true;
    }
    return false;
}

// Every text a user can read in a window: titles, tips, labels, buttons,
// group titles, tabs, combo entries, list headers and rows, menus.
class TextWalk {
public:
    // One entry per find, as "where: text". It stays empty as long as no Japanese was met, which
    // is what the English test checks at its end.
    QStringList japanese;

    // Texts without Japanese are dropped here, so the callers can pass everything they read, empty
    // texts included.
    void Add(const QString& where, const QString& text) {
        if (HasJapanese(text)) japanese << where + ": " + text;
    }
    // Works in turn with Menu(): an action with a submenu leads there, and Menu() comes back here
    // with the submenu's actions. QAction::toolTip() falls back to the text when no tip was set,
    // so one Japanese entry can be listed twice.
    void Actions(const QString& where, const QList<QAction*>& actions) {
        for (QAction* a : actions) {
            Add(where + " action", a->text());
            Add(where + " tool tip", a->toolTip());
            Add(where + " status tip", a->statusTip());
            if (QMenu* m = a->menu()) Menu(where, m);
        }
    }
    void Menu(const QString& where, QMenu* menu) {
        // The menus fill themselves (recent files, command states) when shown.
        Q_EMIT menu->aboutToShow();
        Add(where + " menu", menu->title());
        // Read only after aboutToShow, since its slots may add or change entries. The title joins
        // the path, so a find deep in a submenu names the menus that lead to it.
        Actions(where + "/" + menu->title(), menu->actions());
    }
    void Widget(QWidget* root) {
        QList<QWidget*> all = root->findChildren<QWidget*>();
        // findChildren() goes down through all descendants but leaves out the root itself, whose
        // window title and tips have to be read too.
        all.prepend(root);
        for (QWidget* w : all) {
            // The class of the window, then the class of the widget inside it. This is all a
            // failure message has for finding the text, as object names are not shown.
            const QString where = QString::fromUtf8(root->metaObject()->className()) + " " +
                                  QString::fromUtf8(w->metaObject()->className());
            Add(where + " title", w->windowTitle());
            Add(where + " tip", w->toolTip());
            Add(where + " status tip", w->statusTip());
            if (auto* l = qobject_cast<QLabel*>(w)) Add(where, l->text());
            if (auto* b = qobject_cast<QAbstractButton*>(w)) Add(where, b->text());
            if (auto* g = qobject_cast<QGroupBox*>(w)) Add(where, g->title());
            if (auto* e = qobject_cast<QLineEdit*>(w)) Add(where, e->placeholderText());
            if (auto* c = qobject_cast<QComboBox*>(w))
                for (int i = 0; i < c->count(); ++i) Add(where, c->itemText(i));
            if (auto* t = qobject_cast<QTabWidget*>(w))
                for (int i = 0; i < t->count(); ++i) Add(where + " tab", t->tabText(i));
            // A tree's header is a child widget of its own and turns up here by itself. Without a
            // model there is nothing to ask for the titles.
            if (auto* h = qobject_cast<QHeaderView*>(w); h && h->model())
                for (int i = 0; i < h->model()->columnCount(); ++i)
                    Add(where + " header", h->model()->headerData(i, Qt::Horizontal).toString());
            // Top-level rows only; nested items are not visited.
            if (auto* t = qobject_cast<QTreeWidget*>(w))
                for (int r = 0; r < t->topLevelItemCount(); ++r)
                    for (int c = 0; c < t->columnCount(); ++c) Add(where + " row", t->topLevelItem(r)->text(c));
            if (auto* m = qobject_cast<QMenuBar*>(w)) Actions(where, m->actions());
            Actions(where, w->actions());
        }
    }
};

// Walks the menu that open() runs, then closes it.
void WalkContextMenu(TextWalk& walk, const QString& where, const std::function<void()>& open) {
    int seen = 0;
    // The menu runs its own event loop inside open(), so open() does not return while the menu is
    // up. The timer therefore has to be set first: it fires in that inner loop, when the menu is
    // the active popup.
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            ++seen;
            walk.Actions(where, menu->actions());
            // Ends the menu's loop and lets open() return; without it the test would hang here.
            menu->close();
        }
    });
    open();
    // Fails when no menu came up, as a walk over nothing would otherwise pass. QCOMPARE leaves
    // only this helper: the failure is recorded and the calling test goes on.
    QCOMPARE(seen, 1);
}

void SendContextMenu(QWidget* w) {
    // The local and the global position name the same point of the widget. sendEvent() delivers at
    // once, so the call returns after the handler has finished with its menu.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), w->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(w, &event);
}

}  // namespace

// Qt Test runs init() before and cleanup() after each test function, so each one starts with a
// fresh profile and with the Japanese texts that the previous cleanup() put back.
class LanguageTest : public QObject {
    Q_OBJECT

private slots:
    void init() { test::FreshProfile(QTest::currentTestFunction()); }
    // Runs after a failed test too. The hooks are global and may hold references to locals of the
    // finished test, so they must go before the next one. The translators are global as well, and
    // later tests expect Japanese.
    void cleanup() {
        SetWizardDialogHook(nullptr);
        CSysProSeet::s_execHook = nullptr;
        QVERIFY(InstallTranslators(QStringLiteral("ja")));
    }

    void japaneseUnlessTheProfileSaysEnglish() {
        // Whatever the locale: a new profile is Japanese.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(DisplayLanguage(), QString("ja"));
        // The default locale belongs to the whole process, so it is put back before the stored
        // values are tried.
        QLocale::setDefault(QLocale::system());
        const struct {
            const char* stored;
            const char* shown;
        } cases[] = {{"en", "en"}, {"EN ", "en"}, {"ja", "ja"}, {"fr", "ja"}, {"", "ja"}};
        // "EN " still gives English, so case and a trailing blank do not matter. An unknown
        // language such as "fr" and an empty entry both fall back to Japanese.
        for (const auto& c : cases) {
            Profile::WriteProfileString("Settings", "language", c.stored);
            QCOMPARE(DisplayLanguage(), QString(c.shown));
        }
    }

    void theSettingsSheetStoresTheChoice() {
        CTessaraDoc doc;
        CSysProSeet sheet(&doc);
        QComboBox* box = sheet.Page()->m_comboLanguage;
        // Fixes the order of the entries: index 0 is Japanese and index 1 English. The hooks below
        // choose by these numbers.
        QCOMPARE((QStringList{box->itemText(0), box->itemText(1)}), (QStringList{"日本語", "English"}));
        // The note beside the choice.
        bool noted = false;
        for (QLabel* l : sheet.findChildren<QLabel*>()) noted = noted || l->text() == "次回の起動から有効になります";
        QVERIFY(noted);

        CSysProSeet::s_execHook = [](CSysProSeet& s) {
            // A failing QCOMPARE executes a plain return, which a lambda returning bool cannot
            // contain. The inner lambda returns void and takes it; the failure is recorded and the
            // hook goes on to its own return value.
            [&] { QCOMPARE(s.Page()->m_comboLanguage->currentIndex(), 0); }();
            s.Page()->m_comboLanguage->setCurrentIndex(1);
            return true;
        };
        // Run() calls the hook instead of waiting for a user. The hook's true counts as accepting
        // the sheet, so the choice is stored.
        sheet.Run();
        QCOMPARE(Profile::GetProfileString("Settings", "language"), QString("en"));
        // Shown again as stored; the window itself keeps its language until the next start.
        CSysProSeet again(&doc);
        CSysProSeet::s_execHook = [](CSysProSeet& s) {
            [&] { QCOMPARE(s.Page()->m_comboLanguage->currentIndex(), 1); }();
            s.Page()->m_comboLanguage->setCurrentIndex(0);
            return true;
        };
        again.Run();
        QCOMPARE(Profile::GetProfileString("Settings", "language"), QString("ja"));
        // This sheet was built while the profile said "en", yet its title is Japanese: the texts
        // come from the installed translators, not from the stored choice.
        QCOMPARE(again.windowTitle(), QString("設定"));
    }

    void qtTextsAndDatesFollowTheLanguage() {
        QVERIFY(InstallTranslators(QStringLiteral("ja")));
        // InstallTranslators() also changes the default locale, which a plain QLocale() returns
        // and dates are formatted with.
        QCOMPARE(QLocale().language(), QLocale::Japanese);
        QDialogButtonBox ja(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel);
        QVERIFY(HasJapanese(ja.button(QDialogButtonBox::Cancel)->text()));
        QVERIFY(InstallTranslators(QStringLiteral("en")));
        // A new box, built after the switch, so that its buttons take their texts from the
        // translators now in place.
        QDialogButtonBox en(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel);
        QCOMPARE(en.button(QDialogButtonBox::Cancel)->text(), QString("Cancel"));
        QCOMPARE(en.button(QDialogButtonBox::Yes)->text(), QString("&Yes"));
        QVERIFY(QLocale().language() != QLocale::Japanese);
    }

    void englishWindowsHaveNoJapanese() {
        Profile::WriteProfileString("Settings", "language", "en");
        // Has to come before the first window is built, as the windows fetch their texts while
        // they are constructed.
        QVERIFY(InstallTranslators(DisplayLanguage()));
        Profile::WriteProfileString("Recent File List", "File1", test::Home() + "/old.pxd");
        // One walk collects from all windows of this test and is judged once at the end, so a
        // failure lists all finds together.
        TextWalk walk;

        CTessaraDoc doc;
        CMainFrame frame(&doc, nullptr);
        frame.show();
        doc.SetDefaultTitle();
        doc.UpdateAllViewsInitial();
        walk.Widget(&frame);
        for (int i = 0; i < 5; ++i) walk.Add("status part", frame.StatusText(i));
        // Absence of Japanese alone would also hold for blank texts; this shows that a real
        // translation is in place.
        QCOMPARE(frame.menuBar()->actions().first()->text(), QString("&File"));
        // The casts give the three pointers one common type, which the braced list needs.
        for (QWidget* w : {static_cast<QWidget*>(frame.findChild<CViewEntry*>()),
                           static_cast<QWidget*>(frame.findChild<CTessaraView*>()),
                           static_cast<QWidget*>(frame.findChild<CSecondView*>())}) {
            QVERIFY(w);
            WalkContextMenu(walk, w->metaObject()->className(), [w] { SendContextMenu(w); });
        }
        CNameView* names = frame.findChild<CNameView*>();
        CResultView* results = frame.findChild<CResultView*>();
        QVERIFY(names && results);
        WalkContextMenu(walk, "source list", [names] { names->OnContextMenu(names->mapToGlobal(QPoint(5, 5))); });
        WalkContextMenu(walk, "candidate list", [results] { results->OnContextMenu(results->mapToGlobal(QPoint(5, 5))); });
        QCOMPARE(frame.Action(ID_COMPARE_START)->toolTip(), QString("Start Comparing"));

        CSysProSeet settings(&doc, &frame);
        walk.Widget(&settings);
        CDlgFavFolders favourites(&doc, &frame);
        walk.Widget(&favourites);
        CAboutDlg about(&frame);
        walk.Widget(&about);
        CDlgGroupTrash groups(&frame, doc.m_engine, doc.m_threshold);
        walk.Widget(&groups);  // counting
        groups.WaitForPlan();
        walk.Widget(&groups);  // the counts

        // The comparison step's text comes from the engine in Japanese.
        CDlgCompareProgress compare(&frame, [](int*, int*) {});
        compare.ShowStatus(kStatusComparing, QString::fromUtf8(kComparingText));
        compare.ShowProgress(50);
        compare.UpdateData();
        walk.Widget(&compare);
        CDlgExifProgress exifProgress(&frame, [] {});
        walk.Widget(&exifProgress);
        CDlgFindProgress findProgress(&frame, [](int, int) {});
        walk.Widget(&findProgress);

        // The wizard, each page, and the titles and filters of its file dialogs.
        CWizProSeet wizard(&doc, &frame);
        walk.Widget(&wizard);
        for (QWizard::WizardButton b : {QWizard::BackButton, QWizard::NextButton, QWizard::FinishButton,
                                        QWizard::CancelButton})
            walk.Add("wizard button", wizard.buttonText(b));
        // A page's title is a property of its own, not the window title that Widget() reads, so it
        // is added separately.
        for (int id : wizard.pageIds()) {
            walk.Add("wizard page", wizard.page(id)->title());
            walk.Widget(wizard.page(id));
        }
        int dialogs = 0;
        // Takes the place of the file dialogs, so that no native dialog blocks the test. The empty
        // list means that nothing was chosen. The lambda refers to locals; cleanup() removes it.
        SetWizardDialogHook([&](int, const QString& title, const QStringList& filters, int) {
            ++dialogs;
            walk.Add("file dialog", title);
            for (const QString& f : filters) walk.Add("file dialog filter", f);
            return QStringList();
        });
        for (const char* name : {"addButton", "loadListButton", "saveListButton"})
            if (auto* b = wizard.findChild<QPushButton*>(name)) b->click();
        // A button that is not found is skipped without a failure, so the count makes sure that
        // dialogs were really asked for.
        QVERIFY(dialogs >= 2);

        // The tool windows, and the message boxes of their buttons.
        test::MessageRecorder boxes;
        CDlgExif* exif = OpenExifWindow(&doc, &frame);
        QVERIFY(exif);
        walk.Widget(exif);
        CDlgFindJpeg* find = OpenFindJpegWindow(&doc, &frame);
        QVERIFY(find);
        walk.Widget(find);
        // The buttons are pressed with nothing prepared in the windows. What they say in message
        // boxes lands in boxes.texts and is walked below.
        for (QWidget* window : {static_cast<QWidget*>(exif), static_cast<QWidget*>(find)})
            for (const char* name : {"startButton", "showButton"})
                if (auto* b = window->findChild<QPushButton*>(name)) b->click();

        // Message boxes of the document and the shell.
        QString error;
        QVERIFY(!doc.OnOpenDocument(PathFromQt(test::Home() + "/missing.pxd"), &error));
        walk.Add("open error", error);
        boxes.answer = MsgResult::Ok;
        MoveSelectionToRecycleBin(nullptr, {test::Home() + "/no such file"});
        // These functions get the Japanese original as their argument and must hand back the
        // English text.
        walk.Add("library message", CipherMessageText("おっと(in CCipher::HexCharToChar_1)"));
        walk.Add("exif value", CInfoList::ExifText("発光"));
        walk.Add("exif label", CInfoList::ExifText("露出時間"));
        walk.Add("new file", doc.GetTitle());
        // Guards the loop below: with no boxes recorded it would pass without having looked at
        // anything.
        QVERIFY(boxes.texts.size() >= 4);
        for (const QString& t : boxes.texts) walk.Add("message box", t);

        // Before the last check, because a failing QVERIFY2 returns at once and would leave the
        // tool windows open.
        CloseToolWindows(&frame);
        QVERIFY2(walk.japanese.isEmpty(), qPrintable(walk.japanese.join(QLatin1Char('\n'))));
    }

    // The same walk in Japanese finds the texts: the walk itself is sound.
    void theWalkSeesJapanese() {
        CTessaraDoc doc;
        CMainFrame frame(&doc, nullptr);
        TextWalk walk;
        walk.Widget(&frame);
        // A lower bound, so texts may come and go without breaking the test. Texts reached in two
        // ways count twice.
        QVERIFY(walk.japanese.size() > 50);
    }
};

int main(int argc, char** argv) {
    // Before the application object is built, so that it already starts in the prepared
    // environment.
    test::PrepareEnvironment();
    CTessaraApplication app(argc, argv);
    LanguageTest test;
    // qExec() returns the number of failed tests, so the exit code is 0 only when none failed.
    return QTest::qExec(&test, argc, argv);
}
#include "language_test.moc"
