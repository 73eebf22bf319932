// SPDX-License-Identifier: MIT
#include "panes/GroupTrash.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdlib>
#include <unordered_set>

#include "database/TessaraDoc.h"
#include "panes/NameView.h"
#include "panes/ResultView.h"
#include "shell/QtPath.h"
#include "shell/ShellOps.h"
#include "shell/TrashJournal.h"

namespace tessara {
namespace {

// Moves the duplicates of each image group to the trash and keeps one image per group. The dialog
// plans on worker threads while the user picks the policy, and TrashGroupDuplicates takes the
// accepted plan, checks each file against the facts recorded at comparison, moves it and journals
// the move. Plans hold indexes into the engine's m_decodedNames and m_decodedFacts, so these must
// stay unchanged from planning until the moved rows are marked. The hook, when set, answers in
// place of the dialog's own event loop.
GroupTrashHook g_hook;

// In the order of the combo box entries added in the constructor, since Policy and SetPolicy use
// the entry's position as the index here.
constexpr KeepPolicy kPolicies[] = {KeepPolicy::Largest, KeepPolicy::Newest, KeepPolicy::Oldest, KeepPolicy::First};
constexpr int kListedPaths = 20;  // paths named in a report; the rest are counted

std::int64_t MtimeNs(const struct stat& st) {
    // Integer arithmetic keeps every nanosecond: 2 s and 5 ns give 2000000005.
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

QString PathLines(const QStringList& paths) {
    QString out;
    // Each path brings its own leading line break, so the result can follow a heading directly.
    // With 23 paths, 20 are listed and the last line counts the other 3.
    for (int i = 0; i < paths.size() && i < kListedPaths; ++i) out += QLatin1Char('\n') + paths[i];
    if (paths.size() > kListedPaths)
        out += QLatin1Char('\n') + CDlgGroupTrash::tr("ほか %1 ﾌｧｲﾙ").arg(paths.size() - kListedPaths);
    return out;
}

// The rows of the moved images marked deleted, and the previews of a moved source or candidate.
void MarkMoved(CTessaraDoc& doc, const std::unordered_set<int>& moved) {
    const std::vector<std::string>& names = doc.m_engine.m_decodedNames;
    std::unordered_set<std::string> paths;
    // The document knows its shown source and candidate by path, not by index, so the moved paths
    // are collected for the two tests at the end.
    for (int k : moved) paths.insert(names[static_cast<std::size_t>(k)]);
    CNameView* sources = nullptr;
    CResultView* candidates = nullptr;
    for (CDocView* view : doc.Views()) {
        auto* pane = dynamic_cast<CListPane*>(view);
        if (!pane) continue;
        if (auto* n = dynamic_cast<CNameView*>(pane)) sources = n;
        if (auto* c = dynamic_cast<CResultView*>(pane)) candidates = c;
        const std::vector<ImageListRow>& rows = pane->Model()->Rows();
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (moved.count(rows[r].image) && PathFromQt(rows[r].path) == names[static_cast<std::size_t>(rows[r].image)])
                pane->Model()->MarkDeleted(static_cast<int>(r));
    }
    if (candidates && paths.count(doc.m_candidatePath)) candidates->MarkCandidateDeleted();
    if (sources && paths.count(doc.m_sourcePath)) sources->MarkSourceDeleted();
}

}  // namespace

GroupTrashPlan PlanGroupTrash(const CMatchEngine& engine, int threshold, KeepPolicy keep, bool verify) {
    GroupOptions options;
    options.threshold = threshold;
    options.keep = keep;
    GroupTrashPlan plan;
    for (const ImageGroup& g : verify ? BuildVerifiedGroups(engine, options) : BuildGroups(engine, options)) {
        ++plan.groups;
        // The members do not include the kept image, hence the extra 1.
        plan.files += 1 + g.members.size();
        for (const GroupMember& m : g.members) {
            // The two lists run in parallel: a group keeping image 4 with members 7 and 9 adds 7,
            // 9 to duplicates and 4, 4 to keepers, and 3 to files.
            plan.duplicates.push_back(m.index);
            plan.keepers.push_back(g.keeper);
        }
    }
    return plan;
}

bool CanTrashGroups(const CTessaraDoc& doc) {
    const CMatchEngine& e = doc.m_engine;
    // The plan's indexes come from the results and are used on names and facts alike, so the three
    // must have equal length. No worker may be present either, and empty results give nothing to
    // plan.
    return !doc.m_pWorker && !e.m_results.empty() && e.m_results.size() == e.m_decodedNames.size() &&
           e.m_decodedFacts.size() == e.m_decodedNames.size();
}

CDlgGroupTrash::CDlgGroupTrash(QWidget* parent, const CMatchEngine& engine, int threshold)
    : QDialog(parent), m_engine(engine), m_threshold(threshold), m_policy(new QComboBox(this)),
      m_verify(new QCheckBox(tr("構図も同じ画像だけを重複とする(&S)"), this)),
      m_counts(new QLabel(this)) {
    setObjectName(QStringLiteral("groupTrashDialog"));
    setWindowTitle(QStringLiteral("Pictavo"));
    m_policy->setObjectName(QStringLiteral("keepPolicy"));
    m_policy->addItem(tr("最も画素数の多い画像"));
    m_policy->addItem(tr("最も新しい画像"));
    m_policy->addItem(tr("最も古い画像"));
    m_policy->addItem(tr("最初に見つかった画像"));
    m_verify->setObjectName(QStringLiteral("verify"));
    m_verify->setChecked(true);
    m_counts->setObjectName(QStringLiteral("groupCounts"));
    m_counts->setTextFormat(Qt::PlainText);
    auto* form = new QFormLayout;
    form->addRow(tr("各ｸﾞﾙｰﾌﾟに残す画像(&K):"), m_policy);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_counts);
    layout->addLayout(form);
    layout->addWidget(m_verify);
    layout->addWidget(buttons);
    // Connected only after the entries and the check mark are set, so building the dialog starts
    // one count, by the call below, and not one for each change.
    connect(m_policy, &QComboBox::currentIndexChanged, this, [this] { Replan(); });
    connect(m_verify, &QCheckBox::toggled, this, [this] { Replan(); });
    Replan();
}

// A combo box without a selection reports -1, which becomes the first policy.
KeepPolicy CDlgGroupTrash::Policy() const { return kPolicies[std::max(0, m_policy->currentIndex())]; }

bool CDlgGroupTrash::Verify() const { return m_verify->isChecked(); }

void CDlgGroupTrash::SetPolicy(KeepPolicy policy) {
    // A changed index starts a new count through the combo box's signal; setting the current
    // policy again does not.
    for (int i = 0; i < 4; ++i)
        if (kPolicies[i] == policy) m_policy->setCurrentIndex(i);
}

QString CDlgGroupTrash::CountText() const { return m_counts->text(); }

CDlgGroupTrash::~CDlgGroupTrash() {
    // The workers use this object and the engine, so they must end before the members go;
    // destroying a joinable std::thread would also terminate the program. Results still queued for
    // the dialog are discarded by Qt along with it.
    for (std::thread& t : m_threads) t.join();
}

void CDlgGroupTrash::Replan() {
    // Each count gets a new number, which lets ShowPlan recognise results that were overtaken. An
    // older count is not interrupted; its thread runs on and stays in m_threads until it is
    // joined.
    const int generation = ++m_generation;
    m_ready = false;
    m_ok->setEnabled(false);
    m_counts->setText(tr("重複を数えています..."));
    // Read here because widgets may only be used on the GUI thread; the worker gets copies.
    const KeepPolicy policy = Policy();
    const bool verify = Verify();
    m_threads.emplace_back([this, generation, policy, verify] {
        GroupTrashPlan plan = PlanGroupTrash(m_engine, m_threshold, policy, verify);
        // The queued call brings the plan to the dialog's thread, so m_plan, m_generation and the
        // widgets are touched there alone and need no lock.
        QMetaObject::invokeMethod(
            this, [this, generation, plan = std::move(plan)]() mutable { ShowPlan(generation, std::move(plan)); },
            Qt::QueuedConnection);
    });
}

void CDlgGroupTrash::ShowPlan(int generation, GroupTrashPlan plan) {
    // Counts may finish in any order. If the policy changes while count 1 runs, m_generation is 2
    // and the plan of count 1 is dropped, even if it arrives last.
    if (generation != m_generation) return;
    m_plan = std::move(plan);
    m_ready = true;
    m_counts->setText(m_plan.duplicates.empty()
                          ? tr("ｺﾞﾐ箱に移す重複はありません。")
                          : tr("%1 ｸﾞﾙｰﾌﾟ (%2 ﾌｧｲﾙ) の重複 %3 ﾌｧｲﾙをｺﾞﾐ箱に移します。よろしいですか？")
                                .arg(m_plan.groups)
                                .arg(m_plan.files)
                                .arg(m_plan.duplicates.size()));
    m_ok->setEnabled(!m_plan.duplicates.empty());
}

void CDlgGroupTrash::WaitForPlan() {
    for (std::thread& t : m_threads) t.join();
    m_threads.clear();
    // The joined workers have posted their plans, but the event loop has not run since. Delivering
    // the queued calls now makes Plan() current on return, also when a hook accepted the dialog
    // without running an event loop.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void SetGroupTrashHook(GroupTrashHook hook) { g_hook = std::move(hook); }

int TrashGroupDuplicates(QWidget* owner, CTessaraDoc& doc) {
    if (!CanTrashGroups(doc)) return 0;
    const CMatchEngine& engine = doc.m_engine;
    GroupTrashPlan plan;
    {
        CDlgGroupTrash dialog(owner, engine, doc.m_threshold);
        if ((g_hook ? g_hook(dialog) : dialog.exec()) != QDialog::Accepted) return 0;
        // The inner scope then destroys the dialog and its threads before the first file is moved;
        // the plan lives on in the outer variable.
        dialog.WaitForPlan();
        plan = dialog.Plan();
    }
    if (plan.duplicates.empty()) return 0;

    TrashJournal journal(TrashJournal::DefaultPath());
    const std::string action = TrashJournal::NewActionId();
    std::string error;
    // Opened before the first move, so a journal that cannot be written leaves all files in place.
    if (!journal.Open(error)) {
        ShowMessage(owner, CDlgGroupTrash::tr("ｺﾞﾐ箱の記録を書けないため、何も移しませんでした。\n%1")
                               .arg(QString::fromLocal8Bit(error.c_str())));
        return 0;
    }

    const int total = static_cast<int>(plan.duplicates.size());
    QProgressDialog progress(CDlgGroupTrash::tr("重複をｺﾞﾐ箱に移しています..."), CDlgGroupTrash::tr("中止"), 0, total,
                             owner);
    progress.setWindowTitle(QStringLiteral("Pictavo"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    std::unordered_set<int> moved;
    QStringList changed, failed, keepersGone;
    // A group whose kept file is gone or changed keeps its duplicates: they may be its last copy.
    int checkedKeeper = -1;
    bool keeperThere = false;
    QString stopped;  // why the moves stopped early
    for (int i = 0; i < total; ++i) {
        // For a modal progress dialog this also processes events, which is how a click on the
        // cancel button reaches the test below.
        progress.setValue(i);
        if (progress.wasCanceled()) break;
        const int k = plan.duplicates[static_cast<std::size_t>(i)];
        const int keeper = plan.keepers[static_cast<std::size_t>(i)];
        const std::string& path = engine.m_decodedNames[static_cast<std::size_t>(k)];
        struct stat entry {};
        if (keeper != checkedKeeper) {
            checkedKeeper = keeper;
            const std::string& kept = engine.m_decodedNames[static_cast<std::size_t>(keeper)];
            keeperThere = StillExamined(kept, engine.m_decodedFacts[static_cast<std::size_t>(keeper)]);
            if (!keeperThere) keepersGone << PathToQt(kept);
        }
        if (!keeperThere) continue;
        // The entry is taken before the move because the path no longer leads to the file
        // afterwards. Its device and inode numbers then serve to find the file in the trash, and
        // its size and time go into the journal.
        if (!StillExamined(path, engine.m_decodedFacts[static_cast<std::size_t>(k)], &entry)) {
            changed << PathToQt(path);
            continue;
        }
        if (!MovePathToRecycleBin(PathToQt(path))) {
            failed << PathToQt(path);
            continue;
        }
        // Recorded before the journal is written: if that fails, the file has still left its place
        // and must be marked and counted.
        moved.insert(k);
        TrashedFile file;
        file.path = JournalPath(path);
        file.trashed = FindTrashedFile(path, entry.st_dev, entry.st_ino);
        file.size = entry.st_size;
        file.mtimeNs = MtimeNs(entry);
        // Without its journal line a move could not be undone: no more moves.
        if (!journal.Trashed(action, file, error)) {
            stopped = CDlgGroupTrash::tr("ｺﾞﾐ箱の記録を書けないため、残りは移しませんでした。\n%1")
                          .arg(QString::fromLocal8Bit(error.c_str()));
            break;
        }
    }
    progress.setValue(total);
    // Sync runs even after an early stop, for the lines already written; its error is reported
    // only when no earlier one is.
    if (!journal.Sync(error) && stopped.isEmpty())
        stopped = CDlgGroupTrash::tr("ｺﾞﾐ箱の記録を書けません。\n%1").arg(QString::fromLocal8Bit(error.c_str()));

    // Also reached after a cancel or an early stop, so the lists show the files that were moved up
    // to then.
    MarkMoved(doc, moved);
    // The reason for an early stop comes first, then the changed files, the groups left alone and
    // the failed moves; a blank line separates the parts present.
    QString report = stopped;
    if (!changed.isEmpty()) {
        if (!report.isEmpty()) report += QStringLiteral("\n\n");
        report += CDlgGroupTrash::tr("比較の後に変更されたため、移さなかったﾌｧｲﾙ:") + PathLines(changed);
    }
    if (!keepersGone.isEmpty()) {
        if (!report.isEmpty()) report += QStringLiteral("\n\n");
        report += CDlgGroupTrash::tr("残す画像が比較の後に変更されたか無くなったため、重複を移さなかったｸﾞﾙｰﾌﾟ:") +
                  PathLines(keepersGone);
    }
    if (!failed.isEmpty()) {
        if (!report.isEmpty()) report += QStringLiteral("\n\n");
        report += QCoreApplication::translate("ShellOps", "ｺﾞﾐ箱移動に失敗...?") + PathLines(failed);
    }
    if (!report.isEmpty()) ShowMessage(owner, report);
    return static_cast<int>(moved.size());
}

}  // namespace tessara
