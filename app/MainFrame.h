// SPDX-License-Identifier: MIT
// The main window: menu, tool bar, five-part status bar and the six panes in
// five nested splitters. Commands go to the active pane first, then to the
// document, then to the frame and the application.
#pragma once

#include <QLabel>
#include <QMap>
#include <QPointer>
#include <functional>

#include "app/PersistentFrame.h"
#include "ui/Commands.h"

class QAction;
class QMenu;
class QSplitter;
class QTimer;
class QToolBar;

namespace tessara {

class CTessaraDoc;
class CDocView;
class CViewEntry;
class CConfigView;
class CNameView;
class CTessaraView;
class CResultView;
class CSecondView;

class CMainFrame : public CPersistentFrame, public CCmdTarget {
    Q_OBJECT
public:
    // app receives the commands nobody else handled (may be null).
    CMainFrame(CTessaraDoc* doc, CCmdTarget* app, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Runs a command through the routing; false when nobody handled it.
    bool Route(int id);
    // The state of a command as the routing sees it; false when no handler.
    bool RouteUpdate(int id, CCmdUI& ui);
    void UpdateCommandUI();
    QAction* Action(int id) const { return m_actions.value(id); }
    const QMap<int, QAction*>& Actions() const { return m_actions; }

    bool OnCmdMsg(int id, CCmdUI* ui) override;

    void SetStatusText(int part, const QString& text);
    QString StatusText(int part) const;
    QLabel* StatusPart(int part) const { return m_parts[part]; }

    void SetActiveView(CDocView* view) { m_activeView = view; }
    CDocView* ActiveView() const { return m_activeView; }
    void UpdateTitle();
    void RebuildRecentFiles();

    QToolBar* ToolBar() const { return m_toolBar; }
    QMenu* FavouritesMenu() const { return m_favouritesMenu; }
    QSplitter* OuterSplitter() const { return m_outer; }
    QSplitter* LeftSplitter() const { return m_left; }
    QSplitter* RightSplitter() const { return m_right; }
    QSplitter* SourceSplitter() const { return m_source; }
    QSplitter* CandidateSplitter() const { return m_candidate; }
    CViewEntry* ViewEntry() const { return m_viewEntry; }
    CConfigView* ConfigView() const { return m_configView; }
    CNameView* NameView() const { return m_nameView; }
    CTessaraView* TessaraView() const { return m_tessaraView; }
    CResultView* ResultView() const { return m_resultView; }
    CSecondView* SecondView() const { return m_secondView; }

    // The pane sizes of the last session (or the defaults), applied once the
    // window has its size.
    void ApplyPaneSizes();
    void SavePaneSizes();

    // Called before the window closes for good: the placement and pane sizes.
    void SaveState();

    // Set by the application: asks whether to save a modified database;
    // false cancels the close.
    std::function<bool()> m_saveModified;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* AddCommand(int id, const QString& text, QKeySequence shortcut = {});
    QMenu* AddPopup(QMenu* parent, const QString& title);
    void BuildMenus();
    void BuildToolBar();
    void BuildStatusBar();
    void BuildPanes();
    void OnFocusChanged(QWidget* old, QWidget* now);
    void CyclePane(int step);
    void OpenHelp(const QString& anchor);

    CTessaraDoc* m_doc;
    CCmdTarget* m_app;
    QMap<int, QAction*> m_actions;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_favouritesMenu = nullptr;
    QAction* m_recentAnchor = nullptr;  // the separator after the recent files
    QList<QAction*> m_recentActions;
    QToolBar* m_toolBar = nullptr;
    QLabel* m_parts[5] = {};
    QSplitter* m_outer = nullptr;
    QSplitter* m_left = nullptr;
    QSplitter* m_right = nullptr;
    QSplitter* m_source = nullptr;
    QSplitter* m_candidate = nullptr;
    CViewEntry* m_viewEntry = nullptr;
    CConfigView* m_configView = nullptr;
    CNameView* m_nameView = nullptr;
    CTessaraView* m_tessaraView = nullptr;
    CResultView* m_resultView = nullptr;
    CSecondView* m_secondView = nullptr;
    CDocView* m_activeView = nullptr;
    QTimer* m_idleTimer = nullptr;
    bool m_sizesApplied = false;
    bool m_closePending = false;
    bool m_closeConfirmed = false;  // the save question of this close was answered
    bool m_stateSaved = false;
};

}  // namespace tessara
