// SPDX-License-Identifier: MIT
#include "app/MainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include "database/TessaraDoc.h"
#include "panes/ConfigView.h"
#include "panes/NameView.h"
#include "panes/PreviewViews.h"
#include "panes/ResultView.h"
#include "panes/ViewEntry.h"
#include "platform/Paths.h"
#include "settings/Profile.h"
#include "shell/QtPath.h"
#include "similar/ToolWindows.h"
#include "ui/Artwork.h"
#include "ui/CommandIds.h"

namespace tessara {
namespace {

const QString kSettings = QStringLiteral("Settings");
// The index is the offset from ID_SOURCE_LARGE and ID_CAND_LARGE, so the order must match the
// command ids: index 3 is the details mode of either list. The macro only marks the texts for
// translation; tr() in BuildMenus looks them up.
const char* const kViewModeTexts[5] = {QT_TRANSLATE_NOOP("tessara::CMainFrame", "大きいｱｲｺﾝ(&G)"),
                                       QT_TRANSLATE_NOOP("tessara::CMainFrame", "小さいｱｲｺﾝ(&M)"),
                                       QT_TRANSLATE_NOOP("tessara::CMainFrame", "一覧(&L)"), QT_TRANSLATE_NOOP("tessara::CMainFrame", "詳細(&D)"),
                                       QT_TRANSLATE_NOOP("tessara::CMainFrame", "縮小版(&H)")};

// Walks up from w itself to its top-level ancestor, so a pane counts as inside itself. A null w
// gives false.
bool IsInside(const QWidget* w, const QWidget* pane) {
    for (; w; w = w->parentWidget())
        if (w == pane) return true;
    return false;
}

}  // namespace

// The build order matters: BuildToolBar takes its actions from m_actions, which BuildMenus fills.
// The document is not owned and must outlive the frame, because the destructor still uses it.
CMainFrame::CMainFrame(CTessaraDoc* doc, CCmdTarget* app, QWidget* parent)
    : CPersistentFrame(parent), m_doc(doc), m_app(app) {
    setWindowIcon(AppIcon());
    BuildMenus();
    BuildToolBar();
    BuildStatusBar();
    BuildPanes();

    m_doc->m_mainWindow = this;
    // The sink captures this frame, so the destructor has to clear it before the status labels go
    // away.
    m_doc->m_statusSink = [this](int part, const QString& text) { SetStatusText(part, text); };
    connect(m_doc, &CTessaraDoc::titleChanged, this, &CMainFrame::UpdateTitle);
    // Second half of a close that closeEvent put off because a worker was running. The flag is
    // cleared first, so a later run that ends normally does not close the window.
    connect(m_doc, &CTessaraDoc::workerEnded, this, [this] {
        if (m_closePending) {
            m_closePending = false;
            close();
        }
    });
    connect(qApp, &QApplication::focusChanged, this, &CMainFrame::OnFocusChanged);
    // Installed on the application because key events go to the focused child widget; a filter on
    // the frame alone would not see them.
    qApp->installEventFilter(this);

    // The tool bar follows the command states when the program is idle.
    m_idleTimer = new QTimer(this);
    m_idleTimer->setInterval(250);
    connect(m_idleTimer, &QTimer::timeout, this, &CMainFrame::UpdateCommandUI);
    m_idleTimer->start();
    UpdateTitle();
}

// Detaches the frame from the document while the panes still exist. The panes are child widgets,
// destroyed only after this body has run, so the document must drop its pointers to them here.
CMainFrame::~CMainFrame() {
    qApp->removeEventFilter(this);
    if (m_doc) {
        m_doc->m_statusSink = nullptr;
        // Clears the pointer only if it still names this frame, so another window registered since
        // then stays in place.
        if (m_doc->m_mainWindow == this) m_doc->m_mainWindow = nullptr;
        for (CDocView* v : {static_cast<CDocView*>(m_viewEntry), static_cast<CDocView*>(m_configView),
                            static_cast<CDocView*>(m_nameView), static_cast<CDocView*>(m_tessaraView),
                            static_cast<CDocView*>(m_resultView), static_cast<CDocView*>(m_secondView)})
            if (v) m_doc->RemoveView(v);
    }
}

// ---- Commands ------------------------------------------------------------------

QAction* CMainFrame::AddCommand(int id, const QString& text, QKeySequence shortcut) {
    // There is one action per id, shared by menus and tool bar. A second call with the same id
    // returns the existing action and ignores the new text and shortcut.
    QAction* a = m_actions.value(id);
    if (!a) {
        a = new QAction(text, this);
        a->setData(id);
        a->setStatusTip(CommandPrompt(id));
        const QString tip = CommandToolTip(id);
        if (!tip.isEmpty()) a->setToolTip(tip);
        if (!shortcut.isEmpty()) a->setShortcut(shortcut);
        // Routing starts from the id, not from a fixed handler, so the pane active at that moment
        // decides who runs the command. The refresh afterwards spares the user the wait for the
        // next idle tick.
        connect(a, &QAction::triggered, this, [this, id] {
            Route(id);
            UpdateCommandUI();
        });
        m_actions.insert(id, a);
    }
    return a;
}

// A null parent puts the popup on the menu bar. The command states are asked for each time the
// menu opens, which also covers entries that are not in m_actions, such as the favourites.
QMenu* CMainFrame::AddPopup(QMenu* parent, const QString& title) {
    QMenu* menu = parent ? parent->addMenu(title) : menuBar()->addMenu(title);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        for (QAction* a : menu->actions()) {
            const int id = a->data().toInt();
            // Separators and submenus carry no id, so their data reads as 0 and they keep their
            // state.
            if (id == 0) continue;
            CCmdUI ui;
            const bool handled = RouteUpdate(id, ui);
            a->setEnabled(handled && ui.enabled);
            if (ui.checkable) {
                a->setCheckable(true);
                a->setChecked(ui.checked);
            }
        }
    });
    return menu;
}

void CMainFrame::BuildMenus() {
    m_fileMenu = AddPopup(nullptr, tr("ﾌｧｲﾙ(&F)"));
    m_fileMenu->addAction(AddCommand(ID_FILE_NEW, tr("新規ﾃﾞｰﾀﾍﾞｰｽ作成(&N)\tCtrl+N"), QKeySequence(Qt::CTRL | Qt::Key_N)));
    m_fileMenu->addAction(
        AddCommand(ID_FILE_OPEN, tr("既存ﾃﾞｰﾀﾍﾞｰｽを開く(&O)...\tCtrl+O"), QKeySequence(Qt::CTRL | Qt::Key_O)));
    m_fileMenu->addAction(
        AddCommand(ID_FILE_SAVE, tr("ﾃﾞｰﾀﾍﾞｰｽを上書きして保存(&A)...\tCtrl+S"), QKeySequence(Qt::CTRL | Qt::Key_S)));
    m_fileMenu->addAction(AddCommand(ID_FILE_SAVE_AS, tr("ﾃﾞｰﾀﾍﾞｰｽを別名で保存(&A)...")));
    m_fileMenu->addSeparator();
    m_recentAnchor = m_fileMenu->addSeparator();
    m_fileMenu->addAction(AddCommand(ID_APP_EXIT, tr("Pictavoの終了(&X)")));
    // This slot is connected after the one in AddPopup and therefore runs after it: the states are
    // refreshed first, then the recent entries are replaced. The new entries get their state from
    // the next UpdateCommandUI, which finds them in m_actions.
    connect(m_fileMenu, &QMenu::aboutToShow, this, &CMainFrame::RebuildRecentFiles);

    QMenu* view = AddPopup(nullptr, tr("表示(&V)"));
    QMenu* bars = AddPopup(view, tr("ﾂｰﾙ ﾊﾞｰ(&T)"));
    bars->addAction(AddCommand(ID_VIEW_TOOLBAR_STD, tr("標準(&N)")));
    view->addAction(AddCommand(ID_VIEW_STATUS_BAR, tr("ｽﾃｰﾀｽ ﾊﾞｰ(&S)")));
    view->addSeparator();
    QMenu* sourceModes = AddPopup(view, tr("元画像の表示(&F)"));
    for (int i = 0; i < 5; ++i) sourceModes->addAction(AddCommand(ID_SOURCE_LARGE + i, tr(kViewModeTexts[i])));
    QMenu* candidateModes = AddPopup(view, tr("候補画像の表示(&F)"));
    for (int i = 0; i < 5; ++i) candidateModes->addAction(AddCommand(ID_CAND_LARGE + i, tr(kViewModeTexts[i])));
    for (int i = 0; i < 5; ++i) {
        // UpdateCommandUI only calls setChecked, which has no effect on an action that is not
        // checkable, so these are made checkable up front.
        m_actions[ID_SOURCE_LARGE + i]->setCheckable(true);
        m_actions[ID_CAND_LARGE + i]->setCheckable(true);
    }
    m_actions[ID_VIEW_TOOLBAR_STD]->setCheckable(true);
    m_actions[ID_VIEW_STATUS_BAR]->setCheckable(true);

    QMenu* prep = AddPopup(nullptr, tr("検索準備(&J)"));
    prep->addAction(AddCommand(ID_FOLDER_REGISTER, tr("ﾌｫﾙﾀﾞを登録(&U)")));
    prep->addAction(AddCommand(ID_FOLDER_UNREGISTER, tr("登録を解除(&D)\tDel")));
    prep->addAction(AddCommand(ID_FOLDER_TOGGLE_SUB, tr("ｻﾌﾞﾌｫﾙﾀﾞ検索切り替え(&S)")));
    prep->addSeparator();
    prep->addAction(AddCommand(ID_FOLDER_REFRESH, tr("検索ﾌｫﾙﾀﾞを更新(&R)")));

    m_favouritesMenu = AddPopup(nullptr, tr("よく検索するﾌｫﾙﾀﾞ(&S)"));
    m_favouritesMenu->setObjectName(QStringLiteral("favouritesMenu"));
    m_favouritesMenu->addAction(AddCommand(ID_FAV_EDIT, tr("編集(&E)")));
    m_favouritesMenu->addSeparator();
    m_favouritesMenu->addAction(AddCommand(ID_FAV_DESKTOP, tr("ﾃﾞｽｸﾄｯﾌﾟ(&D)")));
    m_favouritesMenu->addAction(AddCommand(ID_FAV_DOCUMENTS, tr("ﾏｲﾄﾞｷｭﾒﾝﾄ(&M)")));
    m_favouritesMenu->addSeparator();
    // The favourite entries (36001 + k) are added by the source preview.
    connect(m_favouritesMenu, &QMenu::triggered, this, [this](QAction* a) {
        // An action made by AddCommand already routes itself when triggered. The m_actions test
        // keeps such a command from running twice; only entries added from outside are routed
        // here.
        const int id = a->data().toInt();
        if (id >= ID_FAV_FIRST && !m_actions.contains(id)) Route(id);
    });

    QMenu* search = AddPopup(nullptr, tr("画像検索(&K)"));
    search->addAction(AddCommand(ID_COMPARE_START, tr("比較開始(&C)")));
    search->addSeparator();
    search->addAction(AddCommand(ID_GROUPS_TRASH, tr("重複をまとめてｺﾞﾐ箱へ...")));

    QMenu* results = AddPopup(nullptr, tr("検索結果(&R)"));
    results->addAction(AddCommand(ID_RESULT_REFRESH, tr("結果ﾘｽﾄを更新(&R)")));
    results->addAction(AddCommand(ID_RESULT_DELETE, tr("選択ﾌｧｲﾙを削除(&D)\tDel")));

    QMenu* tools = AddPopup(nullptr, tr("ﾂｰﾙ(&T)"));
    tools->addAction(AddCommand(ID_TOOL_EXIF, tr("ﾃﾞｼﾞｶﾒ情報(Exif)による検索(&E)")));
    tools->addAction(AddCommand(ID_TOOL_ALIKE, tr("1枚の画像から似た画像を検索(&A)")));

    QMenu* settings = AddPopup(nullptr, tr("設定(&S)"));
    settings->addAction(AddCommand(ID_SYSTEM_SETTINGS, tr("ｼｽﾃﾑ設定(&P)")));
    settings->addAction(AddCommand(ID_EXPLORE, tr("ｴｸｽﾌﾟﾛｰﾗの表示(&E)")));

    QMenu* help = AddPopup(nullptr, tr("ﾍﾙﾌﾟ(&H)"));
    help->addAction(AddCommand(ID_HELP_INDEX, tr("ﾍﾙﾌﾟ(&H)")));
    help->addAction(AddCommand(ID_HELP_FINDER, tr("検索(&K)")));
    help->addSeparator();
    help->addAction(AddCommand(ID_APP_ABOUT, tr("ﾊﾞｰｼﾞｮﾝ情報(&A)...")));

    // Accelerators that are not in the menu.
    QAction* next = AddCommand(ID_NEXT_PANE, QString(), QKeySequence(Qt::Key_F6));
    QAction* prev = AddCommand(ID_PREV_PANE, QString(), QKeySequence(Qt::SHIFT | Qt::Key_F6));
    // A shortcut works only while its action belongs to a widget. These two are in no menu or tool
    // bar, so the frame itself holds them.
    addAction(next);
    addAction(prev);
}

// Places the existing menu actions on the bar, so a button and its menu item share state, prompt
// and handler. Each id listed here must have been created in BuildMenus, because the looked-up
// action is used without a null test.
void CMainFrame::BuildToolBar() {
    m_toolBar = new QToolBar(tr("標準"), this);
    m_toolBar->setObjectName(QStringLiteral("standardToolBar"));
    m_toolBar->setIconSize(QSize(32, 32));
    m_toolBar->setAllowedAreas(Qt::AllToolBarAreas);
    m_toolBar->setMovable(true);
    const std::vector<std::vector<int>> groups = {
        {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE},
        {ID_FOLDER_REGISTER, ID_FOLDER_UNREGISTER, ID_FOLDER_TOGGLE_SUB, ID_FOLDER_REFRESH},
        {ID_FAV_DOCUMENTS, ID_FAV_DESKTOP, ID_EXPLORE},
        {ID_COMPARE_START, ID_TOOL_EXIF, ID_TOOL_ALIKE},
        {ID_RESULT_REFRESH, ID_RESULT_DELETE},
        {ID_SYSTEM_SETTINGS, ID_APP_ABOUT, ID_HELP_INDEX},
    };
    bool first = true;
    for (const auto& group : groups) {
        if (!first) m_toolBar->addSeparator();
        first = false;
        for (int id : group) {
            QAction* a = m_actions.value(id);
            a->setIcon(QIcon(ToolbarImage(id)));
            a->setIconVisibleInMenu(false);  // the menus show texts only
            m_toolBar->addAction(a);
        }
    }
    addToolBar(Qt::TopToolBarArea, m_toolBar);
}

// The first four parts have fixed widths, 850 pixels together. The fifth has a minimum of 10 and
// the only stretch factor, so it takes whatever width is left.
void CMainFrame::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    const int widths[5] = {250, 200, 200, 200, 10};
    for (int i = 0; i < 5; ++i) {
        m_parts[i] = new QLabel(bar);
        m_parts[i]->setFrameStyle(QFrame::Panel | QFrame::Raised);
        m_parts[i]->setMinimumWidth(widths[i]);
        if (i < 4) m_parts[i]->setFixedWidth(widths[i]);
        m_parts[i]->setTextFormat(Qt::PlainText);
        bar->addWidget(m_parts[i], i == 4 ? 1 : 0);
    }
    m_parts[0]->setText(IdlePrompt());
}

// A widget created with a splitter as parent becomes its next child, so the creation order is the
// screen order. Left holds the entry view above the configuration view; right holds the source row
// above the candidate row, each row with its list first and its preview second.
void CMainFrame::BuildPanes() {
    m_outer = new QSplitter(Qt::Horizontal, this);
    m_left = new QSplitter(Qt::Vertical, m_outer);
    m_right = new QSplitter(Qt::Vertical, m_outer);
    m_source = new QSplitter(Qt::Horizontal, m_right);
    m_candidate = new QSplitter(Qt::Horizontal, m_right);
    m_viewEntry = new CViewEntry(m_left);
    m_configView = new CConfigView(m_left);
    m_nameView = new CNameView(m_source);
    m_tessaraView = new CTessaraView(m_source);
    m_resultView = new CResultView(m_candidate);
    m_secondView = new CSecondView(m_candidate);
    for (QSplitter* s : {m_outer, m_left, m_right, m_source, m_candidate}) {
        s->setChildrenCollapsible(false);
        // Extra space from a growing window goes to the second child, so the first one keeps the
        // size that ApplyPaneSizes gave it.
        s->setStretchFactor(0, 0);
        s->setStretchFactor(1, 1);
    }
    for (CDocView* v : {static_cast<CDocView*>(m_viewEntry), static_cast<CDocView*>(m_configView),
                        static_cast<CDocView*>(m_nameView), static_cast<CDocView*>(m_tessaraView),
                        static_cast<CDocView*>(m_resultView), static_cast<CDocView*>(m_secondView)}) {
        // An explicit small minimum replaces the panes' own minimum size hints, so the splitters
        // can be moved almost freely. It matches the lower limit of 10 used in ApplyPaneSizes.
        v->ViewWidget()->setMinimumSize(10, 10);
        m_doc->AddView(v);
    }
    setCentralWidget(m_outer);
    resize(640, 480);
}

void CMainFrame::ApplyPaneSizes() {
    // Forces the pending layout now; otherwise m_outer could still report a size from before the
    // window got its final one.
    if (layout()) layout()->activate();
    const int info1 = Profile::GetProfileInt(kSettings, QStringLiteral("col_row_info1"), 200);
    const int info2 = Profile::GetProfileInt(kSettings, QStringLiteral("col_row_info2"), 280);
    const int info3 = Profile::GetProfileInt(kSettings, QStringLiteral("col_row_info3"), 300);
    // Gives the first child its wanted size and the second one the remainder, neither below 10.
    // With a total of 1000, a first size of 300 and a handle of 5, the second gets 695.
    auto place = [](QSplitter* s, int first, int total) {
        const int rest = std::max(10, total - first - s->handleWidth());
        s->setSizes({std::max(10, first), rest});
    };
    const QSize outer = m_outer->size();
    // The outer and left splits start from the constants 300 and 100 each time; only the other
    // three sizes come from the profile.
    place(m_outer, 300, outer.width());
    place(m_left, 100, outer.height());
    place(m_right, info1, outer.height());
    // The width of the right side is calculated, not read from the nested splitters, which may not
    // have been laid out again yet. For an outer width of 1000 and a handle of 5 it is 695, and
    // with the default 280 the source row becomes 280 and 410.
    const int rightWidth = std::max(10, outer.width() - 300 - m_outer->handleWidth());
    place(m_source, info2, rightWidth);
    place(m_candidate, info3, rightWidth);
    m_sizesApplied = true;
}

// Stores only the first size of each pair; ApplyPaneSizes derives the second from the window size,
// so the values still fit when the window has changed.
void CMainFrame::SavePaneSizes() {
    Profile::WriteProfileInt(kSettings, QStringLiteral("col_row_info1"), m_right->sizes().value(0));
    Profile::WriteProfileInt(kSettings, QStringLiteral("col_row_info2"), m_source->sizes().value(0));
    Profile::WriteProfileInt(kSettings, QStringLiteral("col_row_info3"), m_candidate->sizes().value(0));
}

void CMainFrame::SaveState() {
    // Only the first call saves. Closing the same frame again later does not overwrite the stored
    // values.
    if (m_stateSaved) return;
    m_stateSaved = true;
    SavePlacement();
    SavePaneSizes();
}

// A null ui means run the command. The first target that returns true ends the search, so a pane
// can take over a command that the document or frame also knows. Keep the order equal to
// RouteUpdate, or the displayed state would come from a different target than the one that runs.
bool CMainFrame::Route(int id) {
    if (m_activeView && m_activeView->OnCmdMsg(id, nullptr)) return true;
    if (m_doc->OnCmdMsg(id, nullptr)) return true;
    if (OnCmdMsg(id, nullptr)) return true;
    return m_app && m_app->OnCmdMsg(id, nullptr);
}

// Asks the same targets in the same order as Route, but passes ui, so they describe the command
// and do not run it. Pass a fresh CCmdUI, since a target may fill in only some of its fields.
bool CMainFrame::RouteUpdate(int id, CCmdUI& ui) {
    if (m_activeView && m_activeView->OnCmdMsg(id, &ui)) return true;
    if (m_doc->OnCmdMsg(id, &ui)) return true;
    if (OnCmdMsg(id, &ui)) return true;
    return m_app && m_app->OnCmdMsg(id, &ui);
}

// Runs on every idle tick and after each menu command, so the handlers' state answers should be
// cheap and free of side effects. A command that no target handles is disabled.
void CMainFrame::UpdateCommandUI() {
    for (auto it = m_actions.begin(); it != m_actions.end(); ++it) {
        CCmdUI ui;
        const bool handled = RouteUpdate(it.key(), ui);
        it.value()->setEnabled(handled && ui.enabled);
        if (ui.checkable) it.value()->setChecked(ui.checked);
    }
}

// Every case must honour both modes: with ui it only reports, without ui it acts. Returning true
// in both is what keeps the menu item enabled.
bool CMainFrame::OnCmdMsg(int id, CCmdUI* ui) {
    switch (id) {
    case ID_GROUPS_TRASH:
        // Forwarded so that the command works whichever pane is active; without this it would be
        // reached only while the result view has the focus.
        return m_resultView && m_resultView->OnCmdMsg(id, ui);
    case ID_VIEW_TOOLBAR_STD:
        if (ui) {
            ui->checkable = true;
            // isHidden tells whether the bar itself was hidden. isVisible would also be false
            // while the frame is not shown, and the check mark would then be wrong.
            ui->checked = !m_toolBar->isHidden();
        } else {
            m_toolBar->setVisible(m_toolBar->isHidden());
        }
        return true;
    case ID_VIEW_STATUS_BAR:
        if (ui) {
            ui->checkable = true;
            ui->checked = !statusBar()->isHidden();
        } else {
            statusBar()->setVisible(statusBar()->isHidden());
        }
        return true;
    case ID_HELP_INDEX:
        if (!ui) OpenHelp(QString());
        return true;
    case ID_HELP_FINDER:
        if (!ui) OpenHelp(QStringLiteral("keywords"));
        return true;
    case ID_APP_EXIT:
        // Goes through closeEvent, so the save question and a running worker are handled as with
        // the window's close button.
        if (!ui) close();
        return true;
    case ID_NEXT_PANE:
    case ID_PREV_PANE:
        if (!ui) CyclePane(id == ID_NEXT_PANE ? 1 : -1);
        return true;
    default:
        return false;
    }
}

void CMainFrame::OpenHelp(const QString& anchor) {
    // Builds a file URL so that an anchor can be added as its fragment: the finder command opens
    // manual.html#keywords, the index command the plain page.
    QUrl url = PathUrl(PathToQt(GetDataFolder() + "manual.html"));
    if (!anchor.isEmpty()) url.setFragment(anchor);
    QDesktopServices::openUrl(url);
}

void CMainFrame::CyclePane(int step) {
    const QList<QWidget*> panes = {m_viewEntry, m_configView, m_nameView, m_tessaraView, m_resultView, m_secondView};
    int current = -1;
    for (int i = 0; i < panes.size(); ++i)
        if (m_activeView && panes[i] == m_activeView->ViewWidget()) current = i;
    // Adding the pane count keeps the sum from going negative before the modulo. From the last of
    // the six panes, 5 + 1 + 6 = 12 gives pane 0. With no current pane, F6 gives -1 + 1 + 6 = 6,
    // so pane 0, and Shift+F6 gives 0 - 1 + 6 = 5, the last pane.
    const int next = ((current < 0 ? (step > 0 ? -1 : 0) : current) + step + panes.size()) % panes.size();
    panes[next]->setFocus(Qt::TabFocusReason);
    // Set directly as well, because setFocus in an inactive window takes effect only later, and
    // the next F6 must start from this pane. The cast goes sideways from QWidget to CDocView,
    // hence dynamic_cast.
    m_activeView = dynamic_cast<CDocView*>(panes[next]);
}

void CMainFrame::OnFocusChanged(QWidget*, QWidget* now) {
    // When the focus leaves the application, the last pane stays active. The same holds for focus
    // on a widget outside the six panes, where the loop finds no match, so tool bar and menu
    // commands still reach the pane used last.
    if (!now) return;
    for (CDocView* v : {static_cast<CDocView*>(m_viewEntry), static_cast<CDocView*>(m_configView),
                        static_cast<CDocView*>(m_nameView), static_cast<CDocView*>(m_tessaraView),
                        static_cast<CDocView*>(m_resultView), static_cast<CDocView*>(m_secondView)}) {
        if (IsInside(now, v->ViewWidget())) {
            m_activeView = v;
            return;
        }
    }
}

// ---- Status bar and caption ---------------------------------------------------------

void CMainFrame::SetStatusText(int part, const QString& text) {
    // Any other part number is ignored, so callers need not check it.
    if (part >= 0 && part < 5) m_parts[part]->setText(text);
}

QString CMainFrame::StatusText(int part) const { return part >= 0 && part < 5 ? m_parts[part]->text() : QString(); }

void CMainFrame::UpdateTitle() { setWindowTitle(m_doc->GetTitle() + QStringLiteral(" - Pictavo")); }

void CMainFrame::RebuildRecentFiles() {
    // Each old action must leave m_actions before it is deleted, because UpdateCommandUI walks
    // that map on every idle tick and would use a dangling pointer.
    for (QAction* a : m_recentActions) {
        m_fileMenu->removeAction(a);
        m_actions.remove(a->data().toInt());
        delete a;
    }
    m_recentActions.clear();
    QStringList files;
    for (int i = 1; i <= 4; ++i) {
        const QString f = Profile::GetProfileString(QStringLiteral("Recent File List"), QStringLiteral("File%1").arg(i));
        // Empty slots are skipped, so the entries are numbered without gaps.
        // CTessaraApp::RecentFiles packs its list in the same way, and it must, because the
        // position in the list is the only link between a menu entry and its file.
        if (!f.isEmpty()) files << f;
    }
    if (files.isEmpty()) {
        // The placeholder carries no id and is not put in m_actions, so UpdateCommandUI cannot
        // enable it.
        auto* a = new QAction(tr("最新のﾌｧｲﾙ"), this);
        a->setEnabled(false);
        m_fileMenu->insertAction(m_recentAnchor, a);
        m_recentActions << a;
        return;
    }
    for (int i = 0; i < files.size(); ++i) {
        QString shown = files[i];
        // A single ampersand in a menu text marks the access key. Doubled, it is shown as itself:
        // A&B.pxd becomes A&&B.pxd and appears as A&B.pxd.
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The number is filled in first and the path last, so a percent sign with a digit in the
        // path is not taken for a placeholder. The ampersand in front makes the digit the access
        // key.
        auto* a = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(shown), this);
        const int id = ID_FILE_MRU_FILE1 + i;
        a->setData(id);
        a->setStatusTip(CommandPrompt(id));
        connect(a, &QAction::triggered, this, [this, id] { Route(id); });
        m_fileMenu->insertAction(m_recentAnchor, a);
        m_recentActions << a;
        m_actions.insert(id, a);
    }
}

// ---- Events ---------------------------------------------------------------------------

bool CMainFrame::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        // Menu and tool bar prompts go to part 0 only; the idle prompt when none.
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        m_parts[0]->setText(tip.isEmpty() ? IdlePrompt() : tip);
        // Ends the handling here. QMainWindow would otherwise show the tip as a temporary status
        // bar message, which hides the labels while it is up.
        return true;
    }
    return CPersistentFrame::event(event);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    // Copy, cut, paste and undo have no handler anywhere in the main window.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        // Only keys for this window count, so dialogs and tool windows keep their editing keys.
        // The modifiers must be Control alone; Ctrl+Shift+C passes through.
        if (widget && widget->window() == this && key->modifiers() == Qt::ControlModifier &&
            (key->key() == Qt::Key_C || key->key() == Qt::Key_X || key->key() == Qt::Key_V ||
             key->key() == Qt::Key_Z)) {
            event->accept();
            return true;
        }
    }
    return CPersistentFrame::eventFilter(watched, event);
}

void CMainFrame::showEvent(QShowEvent* event) {
    CPersistentFrame::showEvent(event);
    // Only the first show sets the sizes. Hiding and showing the window again keeps the splitters
    // where the user left them.
    if (!m_sizesApplied) ApplyPaneSizes();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // The save question comes first: Cancel keeps the window and its run.
    if (!m_closeConfirmed) {
        // Without a callback the close goes on unasked. A false answer leaves all flags as they
        // were, so the next close asks again.
        if (m_saveModified && !m_saveModified()) {
            event->ignore();
            return;
        }
        // Remembered across the wait for the worker: the second close(), sent from the workerEnded
        // handler, then does not repeat the question.
        m_closeConfirmed = true;
    }
    if (m_doc->m_pWorker) {
        // Cancel the run and close once its worker has ended.
        m_closePending = true;
        // The pending flag is already set at this point, so a workerEnded signal that arrives
        // during the call is not missed.
        m_doc->CancelWork();
        SetStatusText(0, tr("検索を中止しています..."));
        event->ignore();
        return;
    }
    // The close now goes through, so the answer is used up; if the window is shown again, its next
    // close asks anew.
    m_closeConfirmed = false;
    // The tool windows go with the main window (each stores its rectangle),
    // so no hidden window keeps the program running.
    CloseToolWindows(this);
    // Done while the window and its splitters still exist, since the sizes are read from them.
    SaveState();
    event->accept();
}

}  // namespace tessara
